// Results pinned across builds: every call of the table runs on small fixed
// pseudo-random images, and the hash of its destination's bytes must be the
// one recorded from the 64-bit x86 build. The suite runs at every dispatch
// level of every build (x86-64, i686, armhf), so a byte that depends on word
// size, level or how the compiler evaluates floating point fails here.
//
// After a change that is meant to change results, regenerate the table on the
// 64-bit build and paste it over kPinned:
//   VEK_PRINT_PINNED=1 build/tests/vek_tests --gtest_filter='PinnedResults.*'
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/images.h"
#include "support/reports.h"
#include "support/subject.h"
#include "vek.h"

namespace {

// Builds a list of named library calls, runs them one after another and compares a 64-bit hash of
// what each leaves in its destination with the table entry of the same name. The add functions
// loop over depths, channel orders, modes and factors and append cases; a case is only a name and
// a closure, so no image exists until the test runs it. The name ties the parts together: it seeds
// the pixels, finds the table entry and labels a failure. A run builds and fills both images,
// tiles them if asked, makes the call, gathers the destination and returns its bytes.
struct Pinned {
  // Must match, character for character, the name that an add function puts together, since the
  // lookup is by string. The loop values and the spacing are part of it, as in "decimate 8u pixel
  // nn 3/4,4/7 tiled".
  const char *name;
  // The result of fnv1a over the destination's bytes. It is compared for equality with no
  // tolerance, so a float sample that differs in its last bit is a mismatch too.
  uint64_t hash;
};

// clang-format off
constexpr Pinned kPinned[] = {
    {"copy 1u", 0x40281e694841bb2dull},
    {"copy 8u", 0x3dd3d05f422df1b1ull},
    {"copy 8s", 0xf0612a1de57495d1ull},
    {"copy 16u", 0x45de7abc663b5981ull},
    {"copy 16s", 0xc254b80fa47f5cf2ull},
    {"copy 32s", 0x53e8f8217645505bull},
    {"copy 32f", 0x4347aec93dd230fbull},
    {"blur 8u pixel", 0xd247e39fadaace3eull},
    {"blur 8u pixel tiled", 0x9ba3773480bc6512ull},
    {"blur 8u plane", 0xd0da5514e344803aull},
    {"blur 8u plane tiled", 0xd23e5614daafa685ull},
    {"blur 8s pixel", 0x16cb5ce4bcab2f95ull},
    {"blur 8s pixel tiled", 0xb4f4c9e1443c4b30ull},
    {"blur 8s plane", 0x27789a66e94e4175ull},
    {"blur 8s plane tiled", 0xa80bf11118daa6e4ull},
    {"blur 16u pixel", 0x11f43f2d2d9c3a26ull},
    {"blur 16u pixel tiled", 0x5febb9da717b88a7ull},
    {"blur 16u plane", 0xf917a273f819a2e0ull},
    {"blur 16u plane tiled", 0x60d73ccac94fda3bull},
    {"blur 16s pixel", 0xb403948a6f1d32a8ull},
    {"blur 16s pixel tiled", 0x4abd29ae15189358ull},
    {"blur 16s plane", 0x757d09130e0da755ull},
    {"blur 16s plane tiled", 0xce3a3c9e4eb6816cull},
    {"blur 32s pixel", 0xe490f5062047c441ull},
    {"blur 32s pixel tiled", 0xf1519f3d5916b29eull},
    {"blur 32s plane", 0x3563a4f5c9f023acull},
    {"blur 32s plane tiled", 0x6dd084e264057e0eull},
    {"blur 32f pixel", 0x128d8658c9f53b1eull},
    {"blur 32f pixel tiled", 0x1e986adf8d3f0139ull},
    {"blur 32f plane", 0x0418bd871954a556ull},
    {"blur 32f plane tiled", 0xfc4bbab703bdd7efull},
    {"decimate 1u pixel nn 3/4,4/7", 0xef2a8c40a70bac10ull},
    {"decimate 1u pixel nn 1/2,1/3", 0x9602caa4f279f3feull},
    {"decimate 1u pixel linear 3/4,4/7", 0x62609430e325542eull},
    {"decimate 1u pixel linear 1/2,1/3", 0x7de168f3796a797cull},
    {"decimate 1u pixel cubic 3/4,4/7", 0x454568e418f167dcull},
    {"decimate 1u pixel cubic 1/2,1/3", 0xf82f1fb1202a2ed9ull},
    {"decimate 1u pixel super 3/4,4/7", 0xba499f913463e9f0ull},
    {"decimate 1u pixel super 1/2,1/3", 0xe8bb07509346e334ull},
    {"decimate 1u plane nn 3/4,4/7", 0xed9a96bede3589f2ull},
    {"decimate 1u plane nn 1/2,1/3", 0x98d00a392549904cull},
    {"decimate 1u plane linear 3/4,4/7", 0xd12dce2b285a6d57ull},
    {"decimate 1u plane linear 1/2,1/3", 0x74cd192fa09362bcull},
    {"decimate 1u plane cubic 3/4,4/7", 0x0b02145aaab129e9ull},
    {"decimate 1u plane cubic 1/2,1/3", 0x11697212daa0847bull},
    {"decimate 1u plane super 3/4,4/7", 0xffde6c27e91231a9ull},
    {"decimate 1u plane super 1/2,1/3", 0xea628e6a256b62dbull},
    {"decimate 8u pixel nn 3/4,4/7", 0xc08952469ba5b0fdull},
    {"decimate 8u pixel nn 3/4,4/7 tiled", 0x3c94337772aa85cfull},
    {"decimate 8u pixel nn 1/2,1/3", 0x9c3f0772f43f6e4aull},
    {"decimate 8u pixel nn 1/2,1/3 tiled", 0xb617456081b3aba7ull},
    {"decimate 8u pixel linear 3/4,4/7", 0x342a8ea1bfad9fb0ull},
    {"decimate 8u pixel linear 3/4,4/7 tiled", 0xbbc50acaec3882f9ull},
    {"decimate 8u pixel linear 1/2,1/3", 0xf4f61c5dff05809full},
    {"decimate 8u pixel linear 1/2,1/3 tiled", 0xfbf9cde429e063fdull},
    {"decimate 8u pixel cubic 3/4,4/7", 0xeabb570b028f9a77ull},
    {"decimate 8u pixel cubic 3/4,4/7 tiled", 0xe1f4cfe9ddab5038ull},
    {"decimate 8u pixel cubic 1/2,1/3", 0xe7d06f913a255f25ull},
    {"decimate 8u pixel cubic 1/2,1/3 tiled", 0x773788afb77b3ef0ull},
    {"decimate 8u pixel super 3/4,4/7", 0xd14b17a50d0ff9fdull},
    {"decimate 8u pixel super 3/4,4/7 tiled", 0xd4d1cdf92aa4ff7dull},
    {"decimate 8u pixel super 1/2,1/3", 0x334d05b1b18bfc31ull},
    {"decimate 8u pixel super 1/2,1/3 tiled", 0x6cfdf09ffb8f7bbfull},
    {"decimate-blur 8u pixel nn mask 0 3/4,4/7", 0x2628bb1a90fb343bull},
    {"decimate-blur 8u pixel nn mask 3 3/4,4/7", 0xb4a426f772c524f0ull},
    {"decimate-blur 8u pixel linear mask 0 3/4,4/7", 0xd85d2f130f4fc3b3ull},
    {"decimate-blur 8u pixel linear mask 3 3/4,4/7", 0x61db4a603aa73e36ull},
    {"decimate-blur 8u pixel cubic mask 0 3/4,4/7", 0x16b85e97ef99df86ull},
    {"decimate-blur 8u pixel cubic mask 3 3/4,4/7", 0x7bd8bdaf177e7882ull},
    {"decimate 8u plane nn 3/4,4/7", 0x3463e7e8f24fe692ull},
    {"decimate 8u plane nn 3/4,4/7 tiled", 0xc843d4a11802cd16ull},
    {"decimate 8u plane nn 1/2,1/3", 0x83219f195fb4f80aull},
    {"decimate 8u plane nn 1/2,1/3 tiled", 0x1c6822a6043fb03dull},
    {"decimate 8u plane linear 3/4,4/7", 0x8d7319b7c929713full},
    {"decimate 8u plane linear 3/4,4/7 tiled", 0xedca7f27ba735cd3ull},
    {"decimate 8u plane linear 1/2,1/3", 0xa8ac17019cee0e01ull},
    {"decimate 8u plane linear 1/2,1/3 tiled", 0xf56c51ffa3952010ull},
    {"decimate 8u plane cubic 3/4,4/7", 0x139fc2289a3b422dull},
    {"decimate 8u plane cubic 3/4,4/7 tiled", 0x7fee6c1798a3ebcfull},
    {"decimate 8u plane cubic 1/2,1/3", 0xab6f6028a4208024ull},
    {"decimate 8u plane cubic 1/2,1/3 tiled", 0x2cce4396e1357a68ull},
    {"decimate 8u plane super 3/4,4/7", 0x297380c1539d423cull},
    {"decimate 8u plane super 3/4,4/7 tiled", 0x559158726fecb290ull},
    {"decimate 8u plane super 1/2,1/3", 0x35f4b0db6109d247ull},
    {"decimate 8u plane super 1/2,1/3 tiled", 0x84c2170ec367afbdull},
    {"decimate-blur 8u plane nn mask 0 3/4,4/7", 0xda9469e2c4fc4cb7ull},
    {"decimate-blur 8u plane nn mask 3 3/4,4/7", 0x9960d19a9bc51e30ull},
    {"decimate-blur 8u plane linear mask 0 3/4,4/7", 0xf166e1223b1276e2ull},
    {"decimate-blur 8u plane linear mask 3 3/4,4/7", 0xfb4167ea7f917ed5ull},
    {"decimate-blur 8u plane cubic mask 0 3/4,4/7", 0x302423b382fd29fdull},
    {"decimate-blur 8u plane cubic mask 3 3/4,4/7", 0xda6ed4de83114c5full},
    {"decimate 16u pixel nn 3/4,4/7", 0x6ec67c0a5b2c76cfull},
    {"decimate 16u pixel nn 3/4,4/7 tiled", 0xf29f4688fdd8d345ull},
    {"decimate 16u pixel nn 1/2,1/3", 0x8cb08e08f23a15d0ull},
    {"decimate 16u pixel nn 1/2,1/3 tiled", 0x929f85153d9ecb30ull},
    {"decimate 16u pixel linear 3/4,4/7", 0x09a052ae9861ba84ull},
    {"decimate 16u pixel linear 3/4,4/7 tiled", 0x03ab2c0949842591ull},
    {"decimate 16u pixel linear 1/2,1/3", 0x7af571acff6a8ef9ull},
    {"decimate 16u pixel linear 1/2,1/3 tiled", 0xb8ef4d43dba7f66cull},
    {"decimate 16u pixel cubic 3/4,4/7", 0xee25f8aa416a0159ull},
    {"decimate 16u pixel cubic 3/4,4/7 tiled", 0xf60f5a28364f9229ull},
    {"decimate 16u pixel cubic 1/2,1/3", 0x7f1da83b9a61d56full},
    {"decimate 16u pixel cubic 1/2,1/3 tiled", 0x99ab5da8532c243aull},
    {"decimate 16u pixel super 3/4,4/7", 0x286164aaa09e3134ull},
    {"decimate 16u pixel super 3/4,4/7 tiled", 0x51ca2e15e69ff4a4ull},
    {"decimate 16u pixel super 1/2,1/3", 0x28f10a5ac3d0fa36ull},
    {"decimate 16u pixel super 1/2,1/3 tiled", 0x78b78c2c2fe464c1ull},
    {"decimate-blur 16u pixel nn mask 0 3/4,4/7", 0x4ac164c557bd1ef1ull},
    {"decimate-blur 16u pixel nn mask 3 3/4,4/7", 0x2c8c801f419de0cbull},
    {"decimate-blur 16u pixel linear mask 0 3/4,4/7", 0x2cd82beeb2e9c488ull},
    {"decimate-blur 16u pixel linear mask 3 3/4,4/7", 0xc511e5d160db9538ull},
    {"decimate-blur 16u pixel cubic mask 0 3/4,4/7", 0x26cdaf187d368958ull},
    {"decimate-blur 16u pixel cubic mask 3 3/4,4/7", 0xef0163beccadf8f6ull},
    {"decimate 16u plane nn 3/4,4/7", 0x06661c63f11614cbull},
    {"decimate 16u plane nn 3/4,4/7 tiled", 0x210b7faf3ecb0229ull},
    {"decimate 16u plane nn 1/2,1/3", 0x586dd376569635d6ull},
    {"decimate 16u plane nn 1/2,1/3 tiled", 0x532535a430248443ull},
    {"decimate 16u plane linear 3/4,4/7", 0x9eada3fdeab0d5f0ull},
    {"decimate 16u plane linear 3/4,4/7 tiled", 0x51adce6b494793aaull},
    {"decimate 16u plane linear 1/2,1/3", 0xe19dbc302697832full},
    {"decimate 16u plane linear 1/2,1/3 tiled", 0x150e9151c821892bull},
    {"decimate 16u plane cubic 3/4,4/7", 0x1d7075cdccf8ccebull},
    {"decimate 16u plane cubic 3/4,4/7 tiled", 0xcfed328e483adbe1ull},
    {"decimate 16u plane cubic 1/2,1/3", 0x6542fcd49eaf532aull},
    {"decimate 16u plane cubic 1/2,1/3 tiled", 0x379e6127d175f252ull},
    {"decimate 16u plane super 3/4,4/7", 0x3ac5c45967d98c68ull},
    {"decimate 16u plane super 3/4,4/7 tiled", 0x7fcb5d1a31f03f62ull},
    {"decimate 16u plane super 1/2,1/3", 0xc0d673e5386545e7ull},
    {"decimate 16u plane super 1/2,1/3 tiled", 0x94891209836c556aull},
    {"decimate-blur 16u plane nn mask 0 3/4,4/7", 0xe4cae92b34362502ull},
    {"decimate-blur 16u plane nn mask 3 3/4,4/7", 0x2d500625814c2cfdull},
    {"decimate-blur 16u plane linear mask 0 3/4,4/7", 0x371f903207ef8b43ull},
    {"decimate-blur 16u plane linear mask 3 3/4,4/7", 0x4edd0555206a4e34ull},
    {"decimate-blur 16u plane cubic mask 0 3/4,4/7", 0x6dc94e83dbbfc524ull},
    {"decimate-blur 16u plane cubic mask 3 3/4,4/7", 0xc9480f1922790c23ull},
    {"decimate 32f pixel nn 3/4,4/7", 0xe84f22f88db1ba18ull},
    {"decimate 32f pixel nn 3/4,4/7 tiled", 0xfc3a9a9ce26e68b2ull},
    {"decimate 32f pixel nn 1/2,1/3", 0x637c39438385a0d1ull},
    {"decimate 32f pixel nn 1/2,1/3 tiled", 0xf68f455c48981e17ull},
    {"decimate 32f pixel linear 3/4,4/7", 0x5d188ac321c85808ull},
    {"decimate 32f pixel linear 3/4,4/7 tiled", 0x2a727401b37999cbull},
    {"decimate 32f pixel linear 1/2,1/3", 0xf2bf1aecd72cef69ull},
    {"decimate 32f pixel linear 1/2,1/3 tiled", 0xdfc333e2e3a7c539ull},
    {"decimate 32f pixel cubic 3/4,4/7", 0x322ff153365829ecull},
    {"decimate 32f pixel cubic 3/4,4/7 tiled", 0x19237e3bde945278ull},
    {"decimate 32f pixel cubic 1/2,1/3", 0xa2dfc8b6a45da849ull},
    {"decimate 32f pixel cubic 1/2,1/3 tiled", 0x3c334a37d569f640ull},
    {"decimate 32f pixel super 3/4,4/7", 0x04df986a894ed1a0ull},
    {"decimate 32f pixel super 3/4,4/7 tiled", 0xa631e1e916563a4full},
    {"decimate 32f pixel super 1/2,1/3", 0x7884a1f8bfd08e48ull},
    {"decimate 32f pixel super 1/2,1/3 tiled", 0x057ab9944e7cbcbeull},
    {"decimate-blur 32f pixel nn mask 0 3/4,4/7", 0x61153227826fae11ull},
    {"decimate-blur 32f pixel nn mask 3 3/4,4/7", 0x3b2a7b94892c4470ull},
    {"decimate-blur 32f pixel linear mask 0 3/4,4/7", 0x38f3d9eb6042b5adull},
    {"decimate-blur 32f pixel linear mask 3 3/4,4/7", 0x21835c274f20e737ull},
    {"decimate-blur 32f pixel cubic mask 0 3/4,4/7", 0x0912d71da4921620ull},
    {"decimate-blur 32f pixel cubic mask 3 3/4,4/7", 0xafd1b8c1a724c2eaull},
    {"decimate 32f plane nn 3/4,4/7", 0x18bc6d967313640full},
    {"decimate 32f plane nn 3/4,4/7 tiled", 0xf805661219f3481dull},
    {"decimate 32f plane nn 1/2,1/3", 0xc2aa7f0426db2a2aull},
    {"decimate 32f plane nn 1/2,1/3 tiled", 0xbb7bfebf8dacdf9aull},
    {"decimate 32f plane linear 3/4,4/7", 0x51d7747a8297d41bull},
    {"decimate 32f plane linear 3/4,4/7 tiled", 0xbd89182aa5f58beeull},
    {"decimate 32f plane linear 1/2,1/3", 0x0104fdbff44f0e0bull},
    {"decimate 32f plane linear 1/2,1/3 tiled", 0x29749af1765d8f29ull},
    {"decimate 32f plane cubic 3/4,4/7", 0xd9f3dd9e14c745e9ull},
    {"decimate 32f plane cubic 3/4,4/7 tiled", 0x7341188b8edc3f4full},
    {"decimate 32f plane cubic 1/2,1/3", 0x7ad855e2e2e2d0b3ull},
    {"decimate 32f plane cubic 1/2,1/3 tiled", 0x58220954a47d1477ull},
    {"decimate 32f plane super 3/4,4/7", 0x24f2da7c48916c8cull},
    {"decimate 32f plane super 3/4,4/7 tiled", 0x9955478040ecd14full},
    {"decimate 32f plane super 1/2,1/3", 0xcfd46ea90ee111ffull},
    {"decimate 32f plane super 1/2,1/3 tiled", 0x7602ee5141c96ee4ull},
    {"decimate-blur 32f plane nn mask 0 3/4,4/7", 0x1eb70406460b4922ull},
    {"decimate-blur 32f plane nn mask 3 3/4,4/7", 0xb41ca60cb8d97a0bull},
    {"decimate-blur 32f plane linear mask 0 3/4,4/7", 0x9f3565c2178a1cb4ull},
    {"decimate-blur 32f plane linear mask 3 3/4,4/7", 0x7fa1559ce4a9921bull},
    {"decimate-blur 32f plane cubic mask 0 3/4,4/7", 0xb69bbe17634bf49aull},
    {"decimate-blur 32f plane cubic mask 3 3/4,4/7", 0x323513b92d2cb348ull},
    {"resize 1u pixel nn 2/3,3/5", 0xff3efa8a92183a54ull},
    {"resize 1u pixel nn 5/3,7/4", 0x4a5383f831c1c7cbull},
    {"resize 1u pixel nn 3/2,2/3", 0x2e7c00c5d92f393aull},
    {"resize 1u pixel linear 2/3,3/5", 0xdbda6c08282fb16aull},
    {"resize 1u pixel linear 5/3,7/4", 0xe9deb1be854e83efull},
    {"resize 1u pixel linear 3/2,2/3", 0x6c8743a65702b1feull},
    {"resize 1u pixel cubic 2/3,3/5", 0xb462d55437d84888ull},
    {"resize 1u pixel cubic 5/3,7/4", 0x007872b97eafe733ull},
    {"resize 1u pixel cubic 3/2,2/3", 0xa6bec9e6e4d13093ull},
    {"resize 1u pixel super 2/3,3/5", 0x6ea5a0d6d0b7322bull},
    {"resize 1u plane nn 2/3,3/5", 0xaa8beb2af35ed21eull},
    {"resize 1u plane nn 5/3,7/4", 0x36863110b1aa116cull},
    {"resize 1u plane nn 3/2,2/3", 0x23ffc1e5c8ea92cfull},
    {"resize 1u plane linear 2/3,3/5", 0x1977afcb8129d066ull},
    {"resize 1u plane linear 5/3,7/4", 0x830858036692e973ull},
    {"resize 1u plane linear 3/2,2/3", 0x97695c252adc94beull},
    {"resize 1u plane cubic 2/3,3/5", 0x54d7646faeb1b80aull},
    {"resize 1u plane cubic 5/3,7/4", 0xd55583188d8f4e34ull},
    {"resize 1u plane cubic 3/2,2/3", 0x991859e598051986ull},
    {"resize 1u plane super 2/3,3/5", 0xe3b29767810561adull},
    {"resize 8u pixel nn 2/3,3/5", 0x3a79752afe92a26cull},
    {"resize 8u pixel nn 2/3,3/5 tiled", 0x0d93c1268f707261ull},
    {"resize 8u pixel nn 5/3,7/4", 0x2f0affd957e8c580ull},
    {"resize 8u pixel nn 5/3,7/4 tiled", 0x132ee4a93f4d8ed0ull},
    {"resize 8u pixel nn 3/2,2/3", 0x296d983ae3ef1012ull},
    {"resize 8u pixel nn 3/2,2/3 tiled", 0x308afa5c2f1f5931ull},
    {"resize 8u pixel linear 2/3,3/5", 0x43776214f2e276f7ull},
    {"resize 8u pixel linear 2/3,3/5 tiled", 0x169a0c24cd94d9e2ull},
    {"resize 8u pixel linear 5/3,7/4", 0x6a2bc4c0dd882863ull},
    {"resize 8u pixel linear 5/3,7/4 tiled", 0xc4a3716b7cf1698cull},
    {"resize 8u pixel linear 3/2,2/3", 0x198670b3633a62c3ull},
    {"resize 8u pixel linear 3/2,2/3 tiled", 0x38c78c98323bcbb8ull},
    {"resize 8u pixel cubic 2/3,3/5", 0x6c593a4e6902802bull},
    {"resize 8u pixel cubic 2/3,3/5 tiled", 0x05ad81e1f9ba0dddull},
    {"resize 8u pixel cubic 5/3,7/4", 0x47f25045681cc80full},
    {"resize 8u pixel cubic 5/3,7/4 tiled", 0x9c56d5f9c5d05866ull},
    {"resize 8u pixel cubic 3/2,2/3", 0x704ae49927729fd6ull},
    {"resize 8u pixel cubic 3/2,2/3 tiled", 0xa3535a2e452e5918ull},
    {"resize 8u pixel super 2/3,3/5", 0x344450e644bcd9d9ull},
    {"resize 8u pixel super 2/3,3/5 tiled", 0x85757043d5239d63ull},
    {"resize 8u plane nn 2/3,3/5", 0x736e121313d9e7d8ull},
    {"resize 8u plane nn 2/3,3/5 tiled", 0x47a6b7af303093a3ull},
    {"resize 8u plane nn 5/3,7/4", 0x1e63a30f6a7724e3ull},
    {"resize 8u plane nn 5/3,7/4 tiled", 0x5bf47398846a5c3full},
    {"resize 8u plane nn 3/2,2/3", 0x35389a432dafcd56ull},
    {"resize 8u plane nn 3/2,2/3 tiled", 0xd16d32ab5fe19bd4ull},
    {"resize 8u plane linear 2/3,3/5", 0x906a6a6dfb9f91acull},
    {"resize 8u plane linear 2/3,3/5 tiled", 0xe9ecb2237d0cb6e2ull},
    {"resize 8u plane linear 5/3,7/4", 0xde3b661bdbf3bdd9ull},
    {"resize 8u plane linear 5/3,7/4 tiled", 0x34f75d5665837050ull},
    {"resize 8u plane linear 3/2,2/3", 0x77e063e669007bb7ull},
    {"resize 8u plane linear 3/2,2/3 tiled", 0x78d2c849775b469aull},
    {"resize 8u plane cubic 2/3,3/5", 0xfe40a88ebd864ec4ull},
    {"resize 8u plane cubic 2/3,3/5 tiled", 0xdb80e0e110dada3eull},
    {"resize 8u plane cubic 5/3,7/4", 0xf4231ded43f8e041ull},
    {"resize 8u plane cubic 5/3,7/4 tiled", 0x173ab760ca04dda8ull},
    {"resize 8u plane cubic 3/2,2/3", 0x12b9c5656b6a45ffull},
    {"resize 8u plane cubic 3/2,2/3 tiled", 0x914de12cf399b84aull},
    {"resize 8u plane super 2/3,3/5", 0x1685e6f8a12c1542ull},
    {"resize 8u plane super 2/3,3/5 tiled", 0xa1ad34ff67fd18a2ull},
    {"resize 16u pixel nn 2/3,3/5", 0x9b47cc2da84b7d44ull},
    {"resize 16u pixel nn 2/3,3/5 tiled", 0x05a2862969e07a1cull},
    {"resize 16u pixel nn 5/3,7/4", 0xf00c3b7c4ec58622ull},
    {"resize 16u pixel nn 5/3,7/4 tiled", 0x05ce050de1902d20ull},
    {"resize 16u pixel nn 3/2,2/3", 0xb00b28479a793a94ull},
    {"resize 16u pixel nn 3/2,2/3 tiled", 0x9432a54b4cce252full},
    {"resize 16u pixel linear 2/3,3/5", 0xcc3fb72d194d22bfull},
    {"resize 16u pixel linear 2/3,3/5 tiled", 0x275c78b445d88611ull},
    {"resize 16u pixel linear 5/3,7/4", 0x04a7f5e6784a4a13ull},
    {"resize 16u pixel linear 5/3,7/4 tiled", 0xb01839f8909664a1ull},
    {"resize 16u pixel linear 3/2,2/3", 0xb55c988eca5fbeb2ull},
    {"resize 16u pixel linear 3/2,2/3 tiled", 0x7d356bf9ba8e9998ull},
    {"resize 16u pixel cubic 2/3,3/5", 0x260e07e0782e5679ull},
    {"resize 16u pixel cubic 2/3,3/5 tiled", 0xa43efb94bec493e5ull},
    {"resize 16u pixel cubic 5/3,7/4", 0x8a9d2ade0dab476eull},
    {"resize 16u pixel cubic 5/3,7/4 tiled", 0x8dcb92e7c9dc9d34ull},
    {"resize 16u pixel cubic 3/2,2/3", 0xd77d4b8c2d56515bull},
    {"resize 16u pixel cubic 3/2,2/3 tiled", 0xadf6e9ce12d5b94aull},
    {"resize 16u pixel super 2/3,3/5", 0x6091f256527a524dull},
    {"resize 16u pixel super 2/3,3/5 tiled", 0x5f3678f9b85482f9ull},
    {"resize 16u plane nn 2/3,3/5", 0x1501132a0183c2e3ull},
    {"resize 16u plane nn 2/3,3/5 tiled", 0x5c0ff4ae1ff0925cull},
    {"resize 16u plane nn 5/3,7/4", 0x6a6fd5ccb67fc72bull},
    {"resize 16u plane nn 5/3,7/4 tiled", 0xb51219c2afb4905dull},
    {"resize 16u plane nn 3/2,2/3", 0x8b96e3d2c340e4dbull},
    {"resize 16u plane nn 3/2,2/3 tiled", 0x46ad8f61fb3a826aull},
    {"resize 16u plane linear 2/3,3/5", 0xb02a053aeab511a4ull},
    {"resize 16u plane linear 2/3,3/5 tiled", 0x5c25801c685d2ce9ull},
    {"resize 16u plane linear 5/3,7/4", 0x59882c757b92f898ull},
    {"resize 16u plane linear 5/3,7/4 tiled", 0x671b6e5e95eeef96ull},
    {"resize 16u plane linear 3/2,2/3", 0x7f2c638f745b557eull},
    {"resize 16u plane linear 3/2,2/3 tiled", 0x09a4949c72d6ef21ull},
    {"resize 16u plane cubic 2/3,3/5", 0xf7841f9a544e41c5ull},
    {"resize 16u plane cubic 2/3,3/5 tiled", 0xaf916591bdfd26c7ull},
    {"resize 16u plane cubic 5/3,7/4", 0x906875483d658cf2ull},
    {"resize 16u plane cubic 5/3,7/4 tiled", 0xf47a5014e908a81dull},
    {"resize 16u plane cubic 3/2,2/3", 0xb7baba90aad15daaull},
    {"resize 16u plane cubic 3/2,2/3 tiled", 0x4603165696d228ffull},
    {"resize 16u plane super 2/3,3/5", 0xf64293c64995b61bull},
    {"resize 16u plane super 2/3,3/5 tiled", 0xbe58956635ef569eull},
    {"resize 32f pixel nn 2/3,3/5", 0xcb4ede9b2b98fdcdull},
    {"resize 32f pixel nn 2/3,3/5 tiled", 0x94a0e522ba506b7eull},
    {"resize 32f pixel nn 5/3,7/4", 0x2333edc6148d2347ull},
    {"resize 32f pixel nn 5/3,7/4 tiled", 0x577a5f10ae142339ull},
    {"resize 32f pixel nn 3/2,2/3", 0xaf946c9b9fcdfffbull},
    {"resize 32f pixel nn 3/2,2/3 tiled", 0xa2950d50855488b7ull},
    {"resize 32f pixel linear 2/3,3/5", 0xb0ec6d9c7a6a9b9full},
    {"resize 32f pixel linear 2/3,3/5 tiled", 0x3ef4026fb57e30e5ull},
    {"resize 32f pixel linear 5/3,7/4", 0x4d3cf1de5e8a905aull},
    {"resize 32f pixel linear 5/3,7/4 tiled", 0x24765e3058330790ull},
    {"resize 32f pixel linear 3/2,2/3", 0x91455bd80a200477ull},
    {"resize 32f pixel linear 3/2,2/3 tiled", 0x3d7b0676090b53dfull},
    {"resize 32f pixel cubic 2/3,3/5", 0x6b2da386138e2daaull},
    {"resize 32f pixel cubic 2/3,3/5 tiled", 0xbee54d891fe6034dull},
    {"resize 32f pixel cubic 5/3,7/4", 0x4949be6d3f2891fcull},
    {"resize 32f pixel cubic 5/3,7/4 tiled", 0xe99cdaf22d47250eull},
    {"resize 32f pixel cubic 3/2,2/3", 0xcecfec8da8d6d42full},
    {"resize 32f pixel cubic 3/2,2/3 tiled", 0x5e7f1bf476bd713cull},
    {"resize 32f pixel super 2/3,3/5", 0xfddd34239c068130ull},
    {"resize 32f pixel super 2/3,3/5 tiled", 0xe67e690977dabeedull},
    {"resize 32f plane nn 2/3,3/5", 0xb8ec9fbb3ec3b388ull},
    {"resize 32f plane nn 2/3,3/5 tiled", 0xb4d1a6931a3a7b02ull},
    {"resize 32f plane nn 5/3,7/4", 0xe5ef59b739d110c2ull},
    {"resize 32f plane nn 5/3,7/4 tiled", 0x76461d05b6d7b7e1ull},
    {"resize 32f plane nn 3/2,2/3", 0xd37065078003c364ull},
    {"resize 32f plane nn 3/2,2/3 tiled", 0xbbaeaa1e41d9ad6eull},
    {"resize 32f plane linear 2/3,3/5", 0xc13bf3a40d03dd31ull},
    {"resize 32f plane linear 2/3,3/5 tiled", 0xb6a6822a5286d907ull},
    {"resize 32f plane linear 5/3,7/4", 0xde0ee9e118e1037aull},
    {"resize 32f plane linear 5/3,7/4 tiled", 0xa44820d11cf74504ull},
    {"resize 32f plane linear 3/2,2/3", 0x1c8ee02fe011e686ull},
    {"resize 32f plane linear 3/2,2/3 tiled", 0xe934890a9235bb18ull},
    {"resize 32f plane cubic 2/3,3/5", 0xcfd5a07842b91870ull},
    {"resize 32f plane cubic 2/3,3/5 tiled", 0x631c864886ec86fcull},
    {"resize 32f plane cubic 5/3,7/4", 0x4fe0304afa3d7fd7ull},
    {"resize 32f plane cubic 5/3,7/4 tiled", 0x3dde0425216c6182ull},
    {"resize 32f plane cubic 3/2,2/3", 0xf20a077a5e3f70fcull},
    {"resize 32f plane cubic 3/2,2/3 tiled", 0xafcc9462195cae6cull},
    {"resize 32f plane super 2/3,3/5", 0x6d6f660649fe060full},
    {"resize 32f plane super 2/3,3/5 tiled", 0xca41ea62ca833cd3ull},
    {"warp 8u pixel nn flag 0", 0x4a607de4b5fc6515ull},
    {"warp 8u pixel nn flag 0 tiled", 0xba5f226629bb3354ull},
    {"warp 8u pixel nn flag 1", 0x03dfa2b3d2b8d6d7ull},
    {"warp 8u pixel nn flag 1 tiled", 0x0f48e53254bf3977ull},
    {"warp 8u pixel linear flag 0", 0x46cb73aad0ea9a01ull},
    {"warp 8u pixel linear flag 0 tiled", 0xfe0420bcb297fa7full},
    {"warp 8u pixel linear flag 1", 0xef21403aecb7d25full},
    {"warp 8u pixel linear flag 1 tiled", 0xc3eb679a12786625ull},
    {"warp 8u pixel cubic flag 0", 0x8e2c7c960b4f0bcdull},
    {"warp 8u pixel cubic flag 0 tiled", 0x9eb30b0c3f19c73full},
    {"warp 8u pixel cubic flag 1", 0x3a04a7162a696812ull},
    {"warp 8u pixel cubic flag 1 tiled", 0x8862799218093b70ull},
    {"warp 8u pixel linear+smooth flag 0", 0x180c3cc70770d529ull},
    {"warp 8u pixel linear+smooth flag 0 tiled", 0x9a8e92170cfff6afull},
    {"warp 8u pixel cubic+smooth flag 0", 0xa10aa38d45935f10ull},
    {"warp 8u pixel cubic+smooth flag 0 tiled", 0x6c03679471c3c793ull},
    {"warp 8u plane nn flag 0", 0xfa685cce83567b71ull},
    {"warp 8u plane nn flag 0 tiled", 0xb79695aaf7e594f3ull},
    {"warp 8u plane nn flag 1", 0x7f3c57a266830617ull},
    {"warp 8u plane nn flag 1 tiled", 0xf921a8cf3a70af67ull},
    {"warp 8u plane linear flag 0", 0x501919ca5809ecfdull},
    {"warp 8u plane linear flag 0 tiled", 0x237ccdbbed7efda6ull},
    {"warp 8u plane linear flag 1", 0xfaa1f380797d4597ull},
    {"warp 8u plane linear flag 1 tiled", 0x77b3e10b28d0f465ull},
    {"warp 8u plane cubic flag 0", 0x7a3cf9c94b485cd2ull},
    {"warp 8u plane cubic flag 0 tiled", 0x25f6e077aeecdf9aull},
    {"warp 8u plane cubic flag 1", 0xa97925823afded59ull},
    {"warp 8u plane cubic flag 1 tiled", 0x86e87676bf79eac3ull},
    {"warp 8u plane linear+smooth flag 0", 0x2b15ed571f2dd07dull},
    {"warp 8u plane linear+smooth flag 0 tiled", 0xf7d6577a7712f382ull},
    {"warp 8u plane cubic+smooth flag 0", 0xc3f616717610f4fcull},
    {"warp 8u plane cubic+smooth flag 0 tiled", 0x252dbbb68c3ac926ull},
    {"warp 16u pixel nn flag 0", 0x238d9e971a67e58cull},
    {"warp 16u pixel nn flag 0 tiled", 0xcb1d65d7d9d71537ull},
    {"warp 16u pixel nn flag 1", 0xb128c78b764aafb6ull},
    {"warp 16u pixel nn flag 1 tiled", 0x0ab10221451588a5ull},
    {"warp 16u pixel linear flag 0", 0x63fe747c68d7eea9ull},
    {"warp 16u pixel linear flag 0 tiled", 0xc6fc90beeb0bb156ull},
    {"warp 16u pixel linear flag 1", 0x0aefd57a830f355cull},
    {"warp 16u pixel linear flag 1 tiled", 0xeba5b5d7ec20e075ull},
    {"warp 16u pixel cubic flag 0", 0xdc500b8e8fead0b9ull},
    {"warp 16u pixel cubic flag 0 tiled", 0x1653d7d1c3a3181dull},
    {"warp 16u pixel cubic flag 1", 0x80b8a01077bf2dcbull},
    {"warp 16u pixel cubic flag 1 tiled", 0x76b531025768e3b5ull},
    {"warp 16u pixel linear+smooth flag 0", 0xbace315759841fd7ull},
    {"warp 16u pixel linear+smooth flag 0 tiled", 0x7d7038f23bdda806ull},
    {"warp 16u pixel cubic+smooth flag 0", 0xcb3b793ae16e452aull},
    {"warp 16u pixel cubic+smooth flag 0 tiled", 0x3f1ad8df65e52dc9ull},
    {"warp 16u plane nn flag 0", 0x7b24984ffdc6ced7ull},
    {"warp 16u plane nn flag 0 tiled", 0x83c5131aa1edec44ull},
    {"warp 16u plane nn flag 1", 0xe1644e22ab8aff42ull},
    {"warp 16u plane nn flag 1 tiled", 0xc600f6fc95a2bb9cull},
    {"warp 16u plane linear flag 0", 0x070b167b0782424cull},
    {"warp 16u plane linear flag 0 tiled", 0xde0ac7aa99f44cb4ull},
    {"warp 16u plane linear flag 1", 0xdebaa01736be824aull},
    {"warp 16u plane linear flag 1 tiled", 0x87ea0a1ef93d1f72ull},
    {"warp 16u plane cubic flag 0", 0xac3dc747666977fbull},
    {"warp 16u plane cubic flag 0 tiled", 0xd3b4976993fb5a09ull},
    {"warp 16u plane cubic flag 1", 0xec3c9d8f6c5eafc1ull},
    {"warp 16u plane cubic flag 1 tiled", 0x2c3aacf1b99162b7ull},
    {"warp 16u plane linear+smooth flag 0", 0x587f0a2b196ed97eull},
    {"warp 16u plane linear+smooth flag 0 tiled", 0xd0b1ecbcb019f4a8ull},
    {"warp 16u plane cubic+smooth flag 0", 0x8954d23773149dfcull},
    {"warp 16u plane cubic+smooth flag 0 tiled", 0x59b96edbd4787740ull},
    {"warp 32f pixel nn flag 0", 0x5f8fbea88eb3d3a4ull},
    {"warp 32f pixel nn flag 0 tiled", 0xf58e9a3833d62ac8ull},
    {"warp 32f pixel nn flag 1", 0x1fb013592e8a9dcaull},
    {"warp 32f pixel nn flag 1 tiled", 0xc12b85e935f6eb09ull},
    {"warp 32f pixel linear flag 0", 0xbba426734e8ff055ull},
    {"warp 32f pixel linear flag 0 tiled", 0xe05f6b4ffbc6b3e9ull},
    {"warp 32f pixel linear flag 1", 0xfab964f20b233a2eull},
    {"warp 32f pixel linear flag 1 tiled", 0x7c36648a4d14f7fbull},
    {"warp 32f pixel cubic flag 0", 0xc9298748a68f6c0bull},
    {"warp 32f pixel cubic flag 0 tiled", 0x9427d26c59f62f2eull},
    {"warp 32f pixel cubic flag 1", 0x2e1d89e78c20c79cull},
    {"warp 32f pixel cubic flag 1 tiled", 0x38fef2eee56a0b3eull},
    {"warp 32f pixel linear+smooth flag 0", 0x1a469d49499dc9a9ull},
    {"warp 32f pixel linear+smooth flag 0 tiled", 0xcf28eb0434ed7a44ull},
    {"warp 32f pixel cubic+smooth flag 0", 0xb0b83e67cafeed62ull},
    {"warp 32f pixel cubic+smooth flag 0 tiled", 0x2bc820f4482f7c9dull},
    {"warp 32f plane nn flag 0", 0x0a8f12fb3fd2bd5eull},
    {"warp 32f plane nn flag 0 tiled", 0x5cf3c94ed3259e59ull},
    {"warp 32f plane nn flag 1", 0x99d8cc8753d324aeull},
    {"warp 32f plane nn flag 1 tiled", 0x304670273b7a3990ull},
    {"warp 32f plane linear flag 0", 0xf4237e346556987full},
    {"warp 32f plane linear flag 0 tiled", 0x2b2133f24c2eea45ull},
    {"warp 32f plane linear flag 1", 0x12cb92d237507f39ull},
    {"warp 32f plane linear flag 1 tiled", 0x0958825e1d924e20ull},
    {"warp 32f plane cubic flag 0", 0xe1371e69b0dc9b3aull},
    {"warp 32f plane cubic flag 0 tiled", 0xdbf5f8a0bd0ebe64ull},
    {"warp 32f plane cubic flag 1", 0xb74916177ec8624bull},
    {"warp 32f plane cubic flag 1 tiled", 0x9e809b534caa4eddull},
    {"warp 32f plane linear+smooth flag 0", 0x644a669aafb369f8ull},
    {"warp 32f plane linear+smooth flag 0 tiled", 0xf6a98d06fbffecfaull},
    {"warp 32f plane cubic+smooth flag 0", 0x7d584f4898b7d2cfull},
    {"warp 32f plane cubic+smooth flag 0 tiled", 0x303e9d2b238fa8c5ull},
    {"warp wide 8u cubic quad 0", 0x1217f15354645876ull},
    {"warp wide 8u cubic quad 1", 0x2378744b001bffdfull},
    {"warp wide 8u linear+smooth quad 0", 0xf275f0e1b13302f8ull},
    {"warp wide 8u linear+smooth quad 1", 0x6f978609d88353cfull},
    {"warp wide 16u cubic quad 0", 0xf04e54a4f9f52f1full},
    {"warp wide 16u cubic quad 1", 0x39e696ed213e79b0ull},
    {"warp wide 16u linear+smooth quad 0", 0xcd54eece79690a64ull},
    {"warp wide 16u linear+smooth quad 1", 0xbc15f3b14702a23bull},
    {"warp wide 32f cubic quad 0", 0x9733ded939818c1aull},
    {"warp wide 32f cubic quad 1", 0x66f9677c885345c3ull},
    {"warp wide 32f linear+smooth quad 0", 0x17ba3a0cd2c111a1ull},
    {"warp wide 32f linear+smooth quad 1", 0xbe3ce754d43eb58dull},
    {"yuv2rgb 8u pixel", 0xb1049e82fd47c4a4ull},
    {"yuv2rgb 8u pixel tiled", 0xf75027adf302ad01ull},
    {"yuv2rgb 8u plane", 0x7852ffb7680ee872ull},
    {"yuv2rgb 8u plane tiled", 0xdff008335bb811a9ull},
    {"yuv2rgb 16u pixel", 0x67c3c48a24a29643ull},
    {"yuv2rgb 16u pixel tiled", 0x716f419073ba17fdull},
    {"yuv2rgb 16u plane", 0xa2f14b0a439b096dull},
    {"yuv2rgb 16u plane tiled", 0x5187028a9b1b0535ull},
    {"yuv2rgb 32s pixel", 0xc3536846144c1cecull},
    {"yuv2rgb 32s pixel tiled", 0xceb95d2d91308cabull},
    {"yuv2rgb 32s plane", 0x4bb6b350ee2b4815ull},
    {"yuv2rgb 32s plane tiled", 0x44a2de315a16fcceull},
    {"yuv2rgb 32f pixel", 0x88fb227d57b91081ull},
    {"yuv2rgb 32f pixel tiled", 0xf87d0c2d89165a09ull},
    {"yuv2rgb 32f plane", 0x14d80715f3ae3766ull},
    {"yuv2rgb 32f plane tiled", 0x9ac0477820db0fe0ull},
};
// clang-format on

uint64_t fnv1a(const std::vector<unsigned char> &bytes) {
  // The usual 64-bit FNV-1a starting value. An empty vector skips the loop and returns it
  // unchanged.
  uint64_t h = 0xcbf29ce484222325ull;
  // The exclusive-or comes before the multiplication, which is what makes this FNV-1a and not
  // FNV-1. The product wraps modulo 2^64, which unsigned arithmetic defines alike for 32- and
  // 64-bit words. The bytes are unsigned, so 0x80 and above are not sign-extended into the high
  // bits. For the single byte 0x61 the low byte of h turns from 0x25 into 0x44, and the result is
  // 0xaf63dc4c8601ec8c.
  for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// Turns a case's name into the seed of its pixels, so a case keeps its images wherever it stands
// in the list and whatever ran before it. The other side of this is that renaming a case changes
// its pixels, so its recorded hash has to be renewed as well. The tiled and untiled forms of a
// call have different names and therefore different pixels, so their two hashes are not meant to
// agree.
uint32_t seedOf(const std::string &name) {
  // The cast keeps the low 32 bits of the hash. With the width fixed here, the generator gets the
  // same seed whatever the size of its own word type.
  return static_cast<uint32_t>(
      fnv1a(std::vector<unsigned char>(name.begin(), name.end())));
}

// Gives the depth's part of a case name. The strings are also part of the seed, so altering one
// changes the pixels of the cases that use it.
const char *depthName(int depth) {
  switch (depth) {
    case VEK_DEPTH_1U:
      return "1u";
    case VEK_DEPTH_8U:
      return "8u";
    case VEK_DEPTH_8S:
      return "8s";
    case VEK_DEPTH_16U:
      return "16u";
    case VEK_DEPTH_16S:
      return "16s";
    case VEK_DEPTH_32S:
      return "32s";
    // Stands for VEK_DEPTH_32F, the one depth of the tables here that has no label above. Any
    // other value would be named "32f" as well, so a new depth needs a label of its own or its
    // cases would share names with the float ones.
    default:
      return "32f";
  }
}

// Names an interpolation mode, with or without the edge smoothing flag. The flag is tested first
// because a mode carrying it is not meant as an index into names. The low two bits then tell
// linear from the rest: VEK_INTER_LINEAR | VEK_EDGE_SMOOTH gives "linear+smooth", and a smoothed
// mode that is not linear gives "cubic+smooth".
const char *interName(int inter) {
  // Indexed by the mode's number, so the order of the strings has to follow the values of the
  // VEK_INTER constants, and a mode passed without the flag has to lie in 0..3.
  static const char *const names[] = {"nn", "linear", "cubic", "super"};
  return (inter & VEK_EDGE_SMOOTH) != 0 ? (inter & 3) == VEK_INTER_LINEAR
                                              ? "linear+smooth"
                                              : "cubic+smooth"
                                        : names[inter];
}

// Pseudo-random pixels from mt19937's words (which the standard fixes), row
// padding included; float samples are multiples of 2^-16 in [-64, 192), so
// that every step of an interpolation has rounding to do.
void fillPinned(VekImage *image, std::mt19937 &rng) {
  // Integer and 1-bit images are filled byte by byte, one generator word for each byte, of which
  // the top eight bits are kept: the word 0xAB123456 stores 0xAB. A 16- or 32-bit sample is thus
  // made of two or four separate draws. Changing the number of draws would shift everything drawn
  // afterwards and so change the hashes.
  if (image->depth != VEK_DEPTH_32F) {
    for (int i = 0; i < image->dataSize; ++i) {
      image->imageData[i] = static_cast<char>(rng() >> 24);
    }
    // Float images must not go through the byte loop: arbitrary bit patterns include NaNs and
    // infinities, while the loop below makes finite values of similar size.
    return;
  }
  // One word for each four-byte sample. The bound is tested on the end of the sample, so if
  // dataSize were not a multiple of four the last one to three bytes would be left as they were
  // and nothing would be written past the buffer.
  for (int i = 0; i + 4 <= image->dataSize; i += 4) {
    // Shifting by 8 leaves 24 bits, which a float holds exactly, and both the scaling and the
    // subtraction stay exact too, so no rounding mode or wider register can change the value. The
    // word 0x80000000 becomes 8388608, then 128, then 64; the word 0 becomes -64.
    const float f = static_cast<float>(rng() >> 8) * 0x1p-16f - 64.0f;
    // Copying the bytes avoids writing through a float pointer into a char buffer, which would
    // bring in alignment and aliasing rules.
    std::memcpy(image->imageData + i, &f, sizeof f);
  }
}

// The two images of one call, each untiled or handed out in 16 x 8 tiles.
struct Images {
  // Makes both images from one generator seeded by the name. The order of the steps is part of the
  // recorded results: the generator goes to src, then to dst, then fills the source, then the
  // destination. Swapping two of them or adding a draw in between would give other pixels for the
  // same name.
  Images(const std::string &name, const Format &srcFormat,
         const Format &dstFormat, bool tileSrc, bool tileDst)
      : rng(seedOf(name)), src(srcFormat, rng), dst(dstFormat, rng) {
    // The source draws first and the destination goes on with the same stream, so a change to the
    // source's size also changes what the destination holds before the call.
    fillPinned(src.picture().get(), rng);
    // The destination is filled although the call is to write it. Bytes that the call leaves alone
    // then have known contents, and a write to a place that used to stay untouched shows in the
    // hash.
    fillPinned(dst.picture().get(), rng);
    // Tiling comes after filling, so the random bytes are laid down in the whole picture and their
    // order does not depend on the tile size.
    if (tileSrc) src.tile(16, 8);
    if (tileDst) dst.tile(16, 8);
  }
  // Has to stay declared before src and dst. Members are initialised in the order of declaration,
  // whatever the initialiser list says, and both constructors are handed this generator already
  // seeded.
  std::mt19937 rng;
  Subject src;
  Subject dst;
};

// One entry of the work list: a name and the deferred work that belongs to it. Building the list
// makes no library call and allocates no pixels.
struct PinnedCase {
  std::string name;
  // Makes the call on new images and returns the destination's bytes. It holds copies of what it
  // needs, so it can run long after the function that built it has returned, and running it twice
  // starts from the same pixels both times.
  std::function<std::vector<unsigned char>()> run;
};

// Writes the same four-letter code into the colour model and the channel sequence. Exactly four
// bytes are copied and no terminator is added, so model must point to at least four readable
// bytes; a three-letter code is padded with a zero byte by the caller.
void setCodes(VekImage *image, const char *model) {
  std::memcpy(image->colorModel, model, 4);
  std::memcpy(image->channelSeq, model, 4);
}

// Gives the end of a case name. The leading space belongs to the suffix, so an untiled case adds
// nothing and its name has no trailing blank: "blur 8u pixel" beside "blur 8u pixel tiled".
std::string tiling(bool tileSrc, bool tileDst) {
  if (tileSrc && tileDst) return " tiled";
  if (tileSrc) return " tiled-src";
  return tileDst ? " tiled-dst" : "";
}

// Any order other than VEK_DATA_ORDER_PLANE is named "pixel".
const char *orderName(int order) {
  return order == VEK_DATA_ORDER_PLANE ? "plane" : "pixel";
}

// The destination's bytes after run(images).
template <class Run>
PinnedCase makeCase(const std::string &name, const Format &srcFormat,
                    const Format &dstFormat, bool tileSrc, bool tileDst,
                    Run run) {
  // The closure captures by value because the name, the formats and the call come from loops that
  // have ended by the time it runs; references would dangle. Capturing run copies whatever run
  // itself has captured.
  return {name, [=] {
            // Built inside the closure, so each run starts with new images, and their memory is
            // released before the next case begins.
            Images images(name, srcFormat, dstFormat, tileSrc, tileDst);
            run(images);
            // Has to stand between the call and the reading of the bytes, as a tiled destination
            // receives its results in tiles and not in the picture. It is called for untiled
            // destinations too, so both kinds take the same path.
            images.dst.gather();
            // Returned by value, since images, and the picture with it, ends with this closure.
            return images.dst.picture().bytes();
          }};
}

// Adds the copies, untiled and in pixel order, and then the blurs in both channel orders, untiled
// and tiled. In the table these are 7 copies, one for each depth, and 24 blurs: six depths times
// two orders times two tilings.
void addCopyAndBlur(std::vector<PinnedCase> *cases) {
  for (int depth : kAllDepths) {
    // A 1-bit image gets a single channel; the other depths get three.
    const int channels = depth == VEK_DEPTH_1U ? 1 : 3;
    // 29 is no multiple of 4, 8 or 16, so code that handles samples in groups of such sizes has a
    // remainder at the end of a row. In a 1-bit image a row's samples take three full bytes and
    // five bits of a fourth.
    const Format f{depth, channels, VEK_DATA_ORDER_PIXEL, 29, 17};
    cases->push_back(makeCase(
        std::string("copy ") + depthName(depth), f, f, false, false,
        [](Images &im) { vekCopy(im.src.header(), im.dst.header()); }));
  }
  for (int depth : kAllDepths) {
    // Blur has no 1-bit entry in the table, so a case added here without one would fail as
    // unrecorded.
    if (depth == VEK_DEPTH_1U) continue;
    for (int order : {VEK_DATA_ORDER_PIXEL, VEK_DATA_ORDER_PLANE}) {
      for (bool tiled : {false, true}) {
        // With tiles of 16 x 8 neither side divides evenly: 37 is two tiles and 5 columns, 23 is
        // two tiles and 7 rows. The tiled cases therefore include partly used tiles at the right
        // and at the bottom.
        const Format f{depth, 3, order, 37, 23};
        const std::string name = std::string("blur ") + depthName(depth) + " " +
                                 orderName(order) + tiling(tiled, tiled);
        cases->push_back(makeCase(name, f, f, tiled, tiled, [](Images &im) {
          // The border mode is set through the source's header, so it has to be in place before
          // the blur is called. It is set within the closure because the image is new in each run.
          vekSetBorderMode(im.src.header(), VEK_BORDER_REPLICATE, 15, 0);
          vekBlur(im.src.header(), im.dst.header(), 5, 3, 2, 1);
        }));
      }
    }
  }
}

// The depths that both addDecimate and addResize go through. Adding one here adds cases to both
// families, each of which then needs a recorded hash.
constexpr int kShrinkDepths[] = {VEK_DEPTH_1U, VEK_DEPTH_8U, VEK_DEPTH_16U,
                                 VEK_DEPTH_32F};

// A scale for each axis as a whole-number ratio of destination to source. The arrays below fill it
// by position, so the order of the fields matters: {3, 4, 4, 7} means 3/4 across and 4/7 down.
struct Factors {
  int xDst, xSrc, yDst, ySrc;
};

// Writes the ratio as given, without reducing it: {3, 4, 4, 7} becomes "3/4,4/7". Equal scales
// written differently, such as 1/2 and 2/4, would therefore be different cases with different
// pixels.
std::string factorName(const Factors &k) {
  return std::to_string(k.xDst) + "/" + std::to_string(k.xSrc) + "," +
         std::to_string(k.yDst) + "/" + std::to_string(k.ySrc);
}

// The destination's size for a source of w x h at factors k.
Format scaled(Format f, const Factors &k) {
  // The multiplication comes first so that only the final division rounds down: 23 at 2/3 gives 46
  // / 3 = 15, where dividing first would give 7 * 2 = 14. The format is a copy, so the caller's
  // source format stays as it was, and its depth, channels and order carry over to the
  // destination.
  f.width = f.width * k.xDst / k.xSrc;
  // Height goes by its own ratio in the same way: 19 at 7/4 gives 133 / 4 = 33.
  f.height = f.height * k.yDst / k.ySrc;
  return f;
}

// Adds two families. The plain decimations cross the four modes with both ratios and, except for
// 1-bit images, both tilings; the decimations with blur use the first ratio only and are untiled.
// That makes 16 cases for 1-bit images and 132 for the other three depths, 22 for each depth and
// order.
void addDecimate(std::vector<PinnedCase> *cases) {
  // The two axes have different ratios in both entries, so an exchange of x and y would change the
  // result. From 41 x 35 they give destinations of 30 x 20 and 20 x 11.
  const Factors shrinks[] = {{3, 4, 4, 7}, {1, 2, 1, 3}};
  for (int depth : kShrinkDepths) {
    for (int order : {VEK_DATA_ORDER_PIXEL, VEK_DATA_ORDER_PLANE}) {
      // One channel for 1-bit images also in plane order, so their pixel and plane cases differ in
      // the order field, in the name and, through the name, in their pixels.
      const int channels = depth == VEK_DEPTH_1U ? 1 : 3;
      const Format f{depth, channels, order, 41, 35};
      for (int inter :
           {VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC, VEK_INTER_SUPER}) {
        for (const Factors &k : shrinks) {
          for (bool tiled : {false, true}) {
            // 1-bit images are run untiled only, and the table has no tiled entry for them.
            if (tiled && depth == VEK_DEPTH_1U) continue;
            // Each loop variable has to appear in the name. Two cases that differed only in
            // something left out would get the same seed and look up the same entry, though their
            // results may differ.
            const std::string name = std::string("decimate ") +
                                     depthName(depth) + " " + orderName(order) +
                                     " " + interName(inter) + " " +
                                     factorName(k) + tiling(tiled, tiled);
            cases->push_back(
                makeCase(name, f, scaled(f, k), tiled, tiled, [=](Images &im) {
                  // k is a reference into the local array shrinks, but capturing by value copies
                  // the Factors it refers to, so the closure stays valid after this function
                  // returns.
                  vekDecimate(im.src.header(), im.dst.header(), k.xDst, k.xSrc,
                              k.yDst, k.ySrc, inter);
                }));
          }
        }
      }
      // Leaves out the blurred family for 1-bit images. The plain cases of this order are already
      // in the list at this point, so only the loop below is skipped.
      if (depth == VEK_DEPTH_1U) continue;
      // VEK_INTER_SUPER is not among the modes here, unlike in the plain family above.
      for (int inter : {VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC}) {
        // The value goes into the name once and into the call twice, as its last two arguments, so
        // "mask 3" stands for 3 in both places.
        for (int mask : {0, 3}) {
          // Fixed at 3/4,4/7. The ratio is still written into the name, which keeps room for a
          // second one without renaming, and so reseeding, these cases.
          const Factors k = shrinks[0];
          const std::string name = std::string("decimate-blur ") +
                                   depthName(depth) + " " + orderName(order) +
                                   " " + interName(inter) + " mask " +
                                   std::to_string(mask) + " " + factorName(k);
          cases->push_back(
              makeCase(name, f, scaled(f, k), false, false, [=](Images &im) {
                vekDecimateBlur(im.src.header(), im.dst.header(), k.xDst,
                                k.xSrc, k.yDst, k.ySrc, inter, mask, mask);
              }));
        }
      }
    }
  }
}

// Adds resizes of a 23 x 19 source over the same depths and orders as addDecimate, but with ratios
// that can also enlarge. An order of a 1-bit image gives 10 cases, three modes at three ratios and
// one super case; the other depths give twice that through tiling, so there are 140 in all.
void addResize(std::vector<PinnedCase> *cases) {
  // One ratio shrinks both axes, one enlarges both, and one enlarges x while it shrinks y. The
  // destinations are 15 x 11, 38 x 33 and 34 x 12.
  const Factors factors[] = {{2, 3, 3, 5}, {5, 3, 7, 4}, {3, 2, 2, 3}};
  for (int depth : kShrinkDepths) {
    for (int order : {VEK_DATA_ORDER_PIXEL, VEK_DATA_ORDER_PLANE}) {
      const int channels = depth == VEK_DEPTH_1U ? 1 : 3;
      const Format f{depth, channels, order, 23, 19};
      for (int inter :
           {VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC, VEK_INTER_SUPER}) {
        for (const Factors &k : factors) {
          // True only if neither axis grows; a ratio of 1 would count as shrinking. For 3/2,2/3
          // the test on x, 3 <= 2, already fails, though y shrinks.
          const bool shrinks = k.xDst <= k.xSrc && k.yDst <= k.ySrc;
          // The super mode is run only where both axes shrink, so of the three ratios it keeps
          // 2/3,3/5. That is why the table has no super entry for the other two.
          if (inter == VEK_INTER_SUPER && !shrinks) continue;
          for (bool tiled : {false, true}) {
            if (tiled && depth == VEK_DEPTH_1U) continue;
            const std::string name = std::string("resize ") + depthName(depth) +
                                     " " + orderName(order) + " " +
                                     interName(inter) + " " + factorName(k) +
                                     tiling(tiled, tiled);
            cases->push_back(
                makeCase(name, f, scaled(f, k), tiled, tiled, [=](Images &im) {
                  // The ratio and the mode are copies held by the closure, as in addDecimate;
                  // factors itself is gone when this runs.
                  vekResize(im.src.header(), im.dst.header(), k.xDst, k.xSrc,
                            k.yDst, k.ySrc, inter);
                }));
          }
        }
      }
    }
  }
}

// Adds the warps of small images: three plain modes with both flag values and two smoothed modes
// with flag 0, each untiled and tiled. That is 16 cases for each depth and order, 96 in all.
void addWarp(std::vector<PinnedCase> *cases) {
  // The last two entries combine a mode with the smoothing flag in one integer. The same integer
  // goes to interName for the name and to the library for the call.
  const int inters[] = {VEK_INTER_NN, VEK_INTER_LINEAR, VEK_INTER_CUBIC,
                        VEK_INTER_LINEAR | VEK_EDGE_SMOOTH,
                        VEK_INTER_CUBIC | VEK_EDGE_SMOOTH};
  for (int depth : {VEK_DEPTH_8U, VEK_DEPTH_16U, VEK_DEPTH_32F}) {
    for (int order : {VEK_DATA_ORDER_PIXEL, VEK_DATA_ORDER_PLANE}) {
      // Large enough that the rare last-bit differences of wider
      // intermediate results show.
      const Format src{depth, 3, order, 97, 61};
      // The destination has a size of its own and is not scaled from the source, since the
      // quadrangle sets the geometry. Neither image fills its tiles evenly: 103 is six tiles of 16
      // and 7 columns, 71 is eight tiles of 8 and 7 rows.
      const Format dst{depth, 3, order, 103, 71};
      for (int inter : inters) {
        for (int warpFlag : {0, 1}) {
          // Smoothed modes are recorded with flag 0 only, so the flag 1 round is passed over for
          // them.
          if (warpFlag == 1 && (inter & VEK_EDGE_SMOOTH) != 0) continue;
          for (bool tiled : {false, true}) {
            const std::string name =
                std::string("warp ") + depthName(depth) + " " +
                orderName(order) + " " + interName(inter) + " flag " +
                std::to_string(warpFlag) + tiling(tiled, tiled);
            cases->push_back(
                makeCase(name, src, dst, tiled, tiled, [=](Images &im) {
                  // Declared inside the closure, so each run hands over a new, writable array. The
                  // corners have fractional coordinates, and the x of -2.7 lies left of the image,
                  // so the quadrangle is not wholly inside it.
                  double quad[4][2] = {
                      {1.37, 2.21}, {99.4, 0.6}, {87.55, 69.3}, {-2.7, 64.1}};
                  vekWarpPerspectiveQ(im.src.header(), im.dst.header(), quad,
                                      warpFlag, inter);
                }));
          }
        }
      }
    }
  }
}

// Quadrangles over a picture-sized destination, whose edges and positions
// take every fraction.
void addWideWarp(std::vector<PinnedCase> *cases) {
  // The first quadrangle reaches far beyond the 384 x 256 image, with x up to 600 and y up to 440,
  // so much of it is cut off. The second lies wholly inside, with x up to 300 and y up to 240.
  const double quads[2][4][2] = {{{40, 20}, {600, 60}, {560, 440}, {20, 400}},
                                 {{4, 2}, {300, 6}, {260, 240}, {20, 200}}};
  for (int depth : {VEK_DEPTH_8U, VEK_DEPTH_16U, VEK_DEPTH_32F}) {
    // Only the cubic and the smoothed linear modes run at this size, in pixel order and untiled.
    // With three depths and two quadrangles that makes 12 cases.
    for (int inter : {VEK_INTER_CUBIC, VEK_INTER_LINEAR | VEK_EDGE_SMOOTH}) {
      // q is both the index into quads and the number in the name, so reordering quads would
      // change the hashes while the names stayed the same.
      for (int q = 0; q < 2; ++q) {
        const Format f{depth, 3, VEK_DATA_ORDER_PIXEL, 384, 256};
        const std::string name = std::string("warp wide ") + depthName(depth) +
                                 " " + interName(inter) + " quad " +
                                 std::to_string(q);
        cases->push_back(makeCase(name, f, f, false, false, [=](Images &im) {
          double quad[4][2];
          // One array cannot be initialised from another, and the closure's own copy of quads is
          // const, so the 64 bytes of the chosen quadrangle are copied into a writable local
          // array.
          std::memcpy(quad, quads[q], sizeof quad);
          vekWarpPerspectiveQ(im.src.header(), im.dst.header(), quad, 0, inter);
        }));
      }
    }
  }
}

// Adds 16 conversions: four depths, both channel orders, untiled and tiled. Source and destination
// share one format, so these cases convert pixel order to pixel order and plane order to plane
// order.
void addYuv(std::vector<PinnedCase> *cases) {
  for (int depth :
       {VEK_DEPTH_8U, VEK_DEPTH_16U, VEK_DEPTH_32S, VEK_DEPTH_32F}) {
    for (int order : {VEK_DATA_ORDER_PIXEL, VEK_DATA_ORDER_PLANE}) {
      for (bool tiled : {false, true}) {
        // Another size that does not fit the 16 x 8 tiles: 35 is two tiles and 3 columns, 21 is
        // two tiles and 5 rows.
        const Format f{depth, 3, order, 35, 21};
        const std::string name = std::string("yuv2rgb ") + depthName(depth) +
                                 " " + orderName(order) + tiling(tiled, tiled);
        cases->push_back(makeCase(name, f, f, tiled, tiled, [](Images &im) {
          // The codes live in the headers and have to be set before the conversion, anew in each
          // run because the images are new. The zero written out in the literal is the fourth byte
          // that setCodes copies. With "RGB" the destination's first letter is R, so red comes
          // first among its channels.
          setCodes(im.src.header(), "YUV\0");
          setCodes(im.dst.header(), "RGB\0");
          vekYUV2RGB(im.src.header(), im.dst.header());
        }));
      }
    }
  }
}

// Puts the families together. The order here is the order in which a regenerated table is printed,
// so keeping it keeps the differences between two tables small; the comparison itself goes by name
// and does not depend on it.
std::vector<PinnedCase> pinnedCases() {
  std::vector<PinnedCase> cases;
  addCopyAndBlur(&cases);
  addDecimate(&cases);
  addResize(&cases);
  addWarp(&cases);
  addWideWarp(&cases);
  addYuv(&cases);
  return cases;
}

// Adds nothing to ReportsTest, from which the test takes reset() and reports(). Its name is the
// suite name that a test filter has to match.
class PinnedResults : public ReportsTest {};

// Runs the whole list in a single test. Its checks are non-fatal, so a case that fails does not
// stop those after it, and one run shows all the mismatches.
TEST_F(PinnedResults, EveryCallGivesTheRecordedBytes) {
  // Only the presence of the variable counts, not its value: setting it to 0 also turns printing
  // on.
  const bool print = std::getenv("VEK_PRINT_PINNED") != nullptr;
  std::map<std::string, uint64_t> pinned;
  // Assignment through the index means that if a name stood twice in the table, the later entry
  // would win without notice.
  for (const Pinned &p : kPinned) pinned[p.name] = p.hash;
  // The vector is a temporary, but the loop keeps it alive until its end, so the references to its
  // cases stay valid.
  for (const PinnedCase &c : pinnedCases()) {
    // Adds the case's name to any failure reported in this round. Without it the messages would
    // not tell which of the many cases failed, as they all come from the same lines.
    SCOPED_TRACE(c.name);
    // Clears what the case before may have reported. It has to come before the run, or an old
    // report would be counted against this case.
    reset();
    const uint64_t hash = fnv1a(c.run());
    // The call must also finish without a report, which is checked in print mode as well. The
    // message is evaluated only when the check fails, that is when there is at least one report,
    // so the index 0 is in range.
    EXPECT_TRUE(reports().empty()) << reports()[0].context;
    if (print) {
      // Prints a line in the form of the table, ready to paste: four spaces of indent, the quoted
      // name and sixteen hex digits. The padding keeps leading zeros, as in 0x0418bd871954a556.
      // The cast is needed because uint64_t is unsigned long on some platforms, while the format
      // expects unsigned long long.
      std::printf("    {\"%s\", 0x%016llxull},\n", c.name.c_str(),
                  static_cast<unsigned long long>(hash));
      // In print mode the old hashes are not consulted, so a changed result or a case that is not
      // in the table yet does not fail while the table is being regenerated.
      continue;
    }
    // Uses find and not the index operator, which would insert a zero hash for an unknown name and
    // so turn a missing entry into an ordinary mismatch.
    const auto at = pinned.find(c.name);
    if (at == pinned.end()) {
      ADD_FAILURE() << "no recorded hash";
      // Needed after the failure: ADD_FAILURE does not leave the test, and the comparison below
      // would otherwise read through the end iterator.
      continue;
    }
    EXPECT_EQ(at->second, hash);
  }
}

}  // namespace
