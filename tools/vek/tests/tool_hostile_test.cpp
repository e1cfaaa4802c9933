// Malformed and hostile files: a clear one-line message and status 1, no
// output left behind, and no large allocation for a small file that
// declares a large picture.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imagefile.h"
#include "report.h"
#include "toolrun.h"

namespace {

// Builds TIFF, PNG, PFM and JPEG bytes with chosen faults and checks how the tool answers them.
// For TIFF, grayTiff lays changes over a valid small picture and tiffBytes lays out the file
// through put16 and put32, low byte first; for PNG, putChunk adds the checksums that crc32Of
// computes. The cases then go to expectRefused, which runs the tool on each of them in several
// ways. runLimited repeats runs with little address space, and the last test calls the library's
// readers in its own process on altered bytes.
void put16(std::string &bytes, uint16_t v) {
  bytes += char(v & 0xFF);
  bytes += char(v >> 8);
}
void put32(std::string &bytes, uint32_t v) {
  put16(bytes, uint16_t(v & 0xFFFF));
  put16(bytes, uint16_t(v >> 16));
}

// A little-endian TIFF with one IFD of single SHORT or LONG values and the
// pixel data after it; kData as a value stands for the data's offset.
constexpr uint32_t kData = 0xFFFFFFFF;
// isLong selects a 32-bit LONG entry over a 16-bit SHORT one. A value above 65535 needs it, as a
// SHORT entry keeps only the low 16 bits.
struct Tag {
  uint16_t tag;
  uint32_t value;
  bool isLong = false;
};

std::string tiffBytes(const std::vector<Tag> &tags, const std::string &data) {
  std::string bytes = "II*";
  // The '*' is 42, and this zero is its high byte. It is appended separately because a zero inside
  // the literal would end the string there.
  bytes += '\0';
  put32(bytes, 8);
  put16(bytes, uint16_t(tags.size()));
  // Header 8, entry count 2, 12 for each entry and 4 for the offset of a next directory: nine tags
  // put the data at 8 + 2 + 108 + 4 = 122.
  const uint32_t dataOffset = uint32_t(8 + 2 + 12 * tags.size() + 4);
  for (const Tag &t : tags) {
    put16(bytes, t.tag);
    put16(bytes, t.isLong ? 4 : 3);
    put32(bytes, 1);
    const uint32_t value = t.value == kData ? dataOffset : t.value;
    // A SHORT fills the first half of the four-byte value field. The two zero bytes after it keep
    // the entry at 12 bytes, on which dataOffset relies.
    if (t.isLong)
      put32(bytes, value);
    else
      put16(bytes, uint16_t(value)), put16(bytes, 0);
  }
  // A zero offset says that no further directory follows.
  put32(bytes, 0);
  return bytes + data;
}

// An 8 x 4 gray picture in one uncompressed strip, with tags changed.
std::string grayTiff(const std::vector<Tag> &changes,
                     const std::string &data = std::string(32, '\x40')) {
  std::vector<Tag> tags = {
      {256, 8, true}, {257, 4, true}, {258, 8},
      {259, 1},       {262, 1},       {273, kData, true},
      {277, 1},       {278, 4, true}, {279, 32, true},
  };
  // A change replaces the whole entry, its type included, and a tag not in the list is added. The
  // data offset is worked out later from the final count, so with ten tags it moves from 122 to
  // 134.
  for (const Tag &change : changes) {
    bool found = false;
    for (Tag &t : tags)
      if (t.tag == change.tag) t = change, found = true;
    if (!found) tags.push_back(change);
  }
  // TIFF requires the entries in ascending order of tag, and added ones were put at the end.
  std::sort(tags.begin(), tags.end(),
            [](const Tag &a, const Tag &b) { return a.tag < b.tag; });
  return tiffBytes(tags, data);
}

uint32_t crc32Of(const std::string &bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // Subtracting the low bit from zero gives all ones or all zeros, so the polynomial is applied
    // only when a set bit is shifted out.
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void putChunk(std::string &png, const char *type, const std::string &data) {
  for (int shift = 24; shift >= 0; shift -= 8)
    png += char((data.size() >> shift) & 0xFF);
  // The checksum covers the type and the data but not the length before them. PNG stores both
  // numbers with the high byte first, unlike the TIFF helpers above.
  const std::string body = type + data;
  png += body;
  const uint32_t crc = crc32Of(body);
  for (int shift = 24; shift >= 0; shift -= 8)
    png += char((crc >> shift) & 0xFF);
}

// A PNG declaring 20000 x 20000 RGB pixels with hardly any data.
std::string declaredHugePng() {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  for (uint32_t v : {20000u, 20000u})
    for (int shift = 24; shift >= 0; shift -= 8)
      header += char((v >> shift) & 0xFF);
  // The length is given because the literal contains zero bytes, at which the string would
  // otherwise stop.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  putChunk(png, "IHDR", header);
  // These 8 bytes stand against the 1.2 GB of samples that the header declares.
  putChunk(png, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
  putChunk(png, "IEND", "");
  return png;
}

struct HostileCase {
  // Serves as the file's name and, since the tool names the file in its message, as part of the
  // expected text.
  const char *name;
  std::string bytes;
  std::string message;  // the start of the line after "vek: NAME: "
};

class HostileFileTest : public ToolTest {
 protected:
  // Runs the tool on each file, untiled and tiled, into each kind of output.
  void expectRefused(const std::vector<HostileCase> &cases) {
    for (const HostileCase &c : cases)
      for (const char *out : {"out.png", "out.tif", "out.ppm"})
        for (bool tiled : {false, true}) {
          SCOPED_TRACE(std::string(c.name) + " to " + out +
                       (tiled ? " tiled" : ""));
          writeBytes(c.name, c.bytes);
          std::vector<std::string> args = {"copy", c.name, out};
          if (tiled) args.insert(args.begin() + 1, {"--tile", "16x16"});
          const RunResult result = run(args);
          EXPECT_EQ(result.exitCode, 1);
          const std::string expected =
              std::string("vek: ") + c.name + ": " + c.message;
          EXPECT_EQ(result.err.rfind(expected, 0), 0u) << result.err;
          // The first line break must be the last character, so the message is exactly one line.
          EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
          EXPECT_FALSE(exists(out));
          EXPECT_TRUE(leftovers().empty());
        }
  }
};

TEST_F(HostileFileTest, MalformedTiffs) {
  // The unchanged picture has to be read correctly first; otherwise the refusals below could stem
  // from the builder and not from the changed tags.
  writeBytes("good.tif", grayTiff({}));
  ASSERT_EQ(run({"copy", "good.tif", "good.pgm"}).exitCode, 0);
  ASSERT_EQ(readImage(path("good.pgm")).data,
            std::vector<unsigned char>(32, 0x40));
  const char *unreadable = "not a readable TIFF file: ";
  // Where a case is about the kind of samples, the data is as long as its tags ask for: 32 pixels
  // of 64 bits take 256 bytes, and five samples of 8 bits take 160. A shortage of data therefore
  // cannot be the reason for the refusal.
  expectRefused({
      {"cut-header.tif", std::string("II*\0\x08\0", 6), unreadable},
      {"ifd-outside.tif", std::string("II*\0\x00\x10\x00\x00", 8), unreadable},
      {"data-outside.tif", grayTiff({{273, 100000, true}}), unreadable},
      {"data-short.tif", grayTiff({}, std::string(20, 'x')), unreadable},
      {"no-width.tif", grayTiff({{256, 0, true}}), unreadable},
      {"12-bit.tif", grayTiff({{258, 12}}),
       "TIFF of 12-bit unsigned samples is not read"},
      {"double.tif", grayTiff({{258, 64}, {339, 3}}, std::string(256, 0)),
       "TIFF of 64-bit float samples is not read"},
      {"signed.tif", grayTiff({{258, 16}, {339, 2}}, std::string(64, 0)),
       "TIFF of 16-bit signed samples is not read"},
      {"cmyk.tif", grayTiff({{262, 5}, {277, 4}}, std::string(128, 0)),
       "TIFF of photometric interpretation 5 with 4 samples per pixel is not "
       "read"},
      {"five.tif", grayTiff({{262, 2}, {277, 5}}, std::string(160, 0)),
       "TIFF of photometric interpretation 2 with 5 samples per pixel"},
      {"codec.tif", grayTiff({{259, 40000}}), unreadable},
      {"bad-deflate.tif", grayTiff({{259, 8}}), unreadable},
      {"bad-lzw.tif", grayTiff({{259, 5}}), unreadable},
      // Large pictures declared by small files.
      {"huge-raw.tif",
       grayTiff({{256, 20000, true}, {257, 20000, true}, {278, 20000, true}}),
       "declares 20000 x 20000 pixels, more than a file of"},
      {"huge-deflate.tif",
       grayTiff({{256, 20000, true},
                 {257, 20000, true},
                 {259, 8},
                 {278, 20000, true}}),
       "declares 20000 x 20000 pixels, more than a file of"},
      {"huge-tile.tif",
       tiffBytes({{256, 20000, true},
                  {257, 20000, true},
                  {258, 8},
                  {259, 1},
                  {262, 1},
                  {277, 1},
                  {322, 20000, true},
                  {323, 20000, true},
                  {324, kData, true},
                  {325, 32, true}},
                 std::string(32, '\0')),
       "declares 20000 x 20000 pixels, more than a file of"},
  });
}

// Faults of the other readers that a hostile-file probe found.
TEST_F(HostileFileTest, OtherReaders) {
  std::vector<HostileCase> cases;
  // The 16 bytes are what a 2 x 2 gray picture of floats needs, so the scale is the one thing
  // wrong.
  for (const char *scale : {"nan", "inf", "-inf", "NAN", "0", "abc"})
    cases.push_back(
        {"scale.pfm",
         std::string("Pf\n2 2\n") + scale + "\n" + std::string(16, '\0'),
         std::string("bad scale '") + scale + "'"});
  cases.push_back({"huge.png", declaredHugePng(),
                   "not a readable PNG file: declares 20000 x 20000 pixels, "
                   "more than the file holds"});
  writeImage(path("small.jpg"),
             makePicture(16, 16, 3, SampleType::U8, 1, true));
  std::string jpeg = readBytes("small.jpg");
  // The marker of a baseline frame header. Two bytes of marker, two of length and one of precision
  // come before height and width, hence the offset of 5; 0xEA60 is 60000.
  const size_t frame = jpeg.find("\xff\xc0");
  ASSERT_NE(frame, std::string::npos);
  jpeg.replace(frame + 5, 4, "\xea\x60\xea\x60");  // 60000 x 60000
  cases.push_back({"huge.jpg", jpeg,
                   "not a readable JPEG file: declares 60000 x 60000 pixels, "
                   "more than the file holds"});
  expectRefused(cases);
}

// The tool under a limit of its address space: status and message text.
std::pair<int, std::string> runLimited(const std::vector<std::string> &args,
                                       const std::string &dir,
                                       rlim_t addressSpace) {
  const std::string errPath = dir + "/.stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    // Set between fork and exec, so it binds the tool alone and the test process keeps its own
    // limits.
    const rlimit limit{addressSpace, addressSpace};
    setrlimit(RLIMIT_AS, &limit);
    if (chdir(dir.c_str()) != 0) _exit(126);
    freopen(errPath.c_str(), "w", stderr);
    std::vector<std::string> words = {VEK_TOOL_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(VEK_TOOL_PATH, argv.data());
    // Reached only when execv fails. Like 126 above, 127 stands apart from the tool's own status
    // 1, and _exit leaves the buffers and exit handlers copied from the test process alone.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream err(errPath, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(err)), {});
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128, text};
}

// In 256 MB of address space, where allocating the 1.2 GB that each file
// declares would fail as "out of memory": the reader refuses first.
TEST_F(HostileFileTest, SmallFileNeverCostsALargeAllocation) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's shadow memory needs more";
  writeImage(path("ok.png"), makePicture(64, 64, 3, SampleType::U8, 2));
  writeBytes("huge.png", declaredHugePng());
  writeBytes("huge.tif", grayTiff({{256, 20000, true},
                                   {257, 20000, true},
                                   {258, 8},
                                   {259, 8},
                                   {262, 2},
                                   {277, 3},
                                   {278, 20000, true}}));
  const rlim_t limit = rlim_t(256) << 20;
  // An ordinary picture must succeed under the same limit, which shows that the limit itself does
  // not stop the tool.
  EXPECT_EQ(runLimited({"copy", "ok.png", "out.png"}, dir_, limit).first, 0);
  for (const char *file : {"huge.png", "huge.tif"}) {
    SCOPED_TRACE(file);
    const auto [status, err] =
        runLimited({"copy", file, "out.png"}, dir_, limit);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("declares 20000 x 20000 pixels"), std::string::npos)
        << err;
  }
}

// Every byte of a TIFF's header and directory changed in turn: the reader
// gives pixels or a ToolError, whole or through its tile store.
TEST_F(HostileFileTest, TiffWithEachHeaderByteChanged) {
  const Raster picture = makePicture(20, 12, 3, SampleType::U16, 3);
  writeImage(path("base.tif"), picture);
  const std::string base = readBytes("base.tif");
  // The tool writes the directory after the pixel data.
  const uint32_t ifd =
      uint32_t(uint8_t(base[4])) | uint32_t(uint8_t(base[5])) << 8 |
      uint32_t(uint8_t(base[6])) << 16 | uint32_t(uint8_t(base[7])) << 24;
  // The offset was put together low byte first, through uint8_t because a negative char would
  // spread its sign over the upper bits.
  ASSERT_LT(ifd, base.size());
  std::vector<size_t> positions;
  // The header and everything from the directory on are altered; the pixel data between them is
  // passed over.
  for (size_t i = 0; i < 8; ++i) positions.push_back(i);
  for (size_t i = ifd; i < base.size(); ++i) positions.push_back(i);
  int readable = 0;
  // The three masks change the lowest bit, the highest bit and all bits: 0x10 becomes 0x11, 0x90
  // and 0xEF. Each file starts again from base, so it differs in one byte only.
  for (size_t i : positions)
    for (unsigned char flip : {0x01, 0x80, 0xFF}) {
      std::string bytes = base;
      bytes[i] = char(bytes[i] ^ flip);
      writeBytes("mutated.tif", bytes);
      try {
        const InputFile input(path("mutated.tif"));
        readImage(input);
        std::unique_ptr<PixelStore> store = openStore(input, 16);
        // openStore can return null, and then the whole read above is all there is to try.
        if (store) {
          // Four bytes per sample make room for floats, since an altered tag may declare a wider
          // type than the U16 that was written.
          std::vector<unsigned char> samples(size_t(store->width()) *
                                             store->channels() * 4);
          for (int y = 0; y < store->height(); ++y)
            store->readRun(0, y, store->width(), samples.data());
        }
        // Counted only when both ways of reading went through. An exception other than ToolError
        // is not caught and fails the test.
        ++readable;
      } catch (const ToolError &) {
      }
    }
  // Tags that do not matter to the reader leave it readable.
  EXPECT_GT(readable, 0);
}

}  // namespace
