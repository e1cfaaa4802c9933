// TIFF in every layout the tool reads and writes, standard input and output,
// formats known by content, JPEG quality, and results whose channels the
// output format cannot hold as they are.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "imagefile.h"
#include "outfile.h"
#include "tifffile.h"
#include "toolrun.h"

// Runs the command-line tool on generated pictures and checks the files, exit codes and messages
// it leaves. The fixtures build on ToolTest for the run directory, the runs and the file access,
// while writeTiffAs goes straight to libtiff to make input in other layouts. Where standard input
// has to be fed, runWithInput spawns the tool itself, which is what environ is needed for. The
// usual path is to make a picture, write it, run the tool, read the result back and compare it
// with the picture or with a second run. The tile store and the choice of BigTIFF are tested by
// calling the library directly.
extern char **environ;

namespace {

// How a test writes a TIFF itself, to read layouts the tool does not write.
struct TiffKind {
  const char *name;
  bool tiled;
  // True stores each channel in chunks of its own, false interleaves the channels pixel by pixel.
  bool separate;
  uint16_t compression;
  const char *mode;  // "w", "w8" (BigTIFF), "wb" (big-endian)
};

// Tests also pick entries by index (1 for big-endian LZW strips, 3 for deflated tiles), so
// reordering the table changes what those tests cover. Add new layouts at the end.
const TiffKind kTiffKinds[] = {
    {"strips", false, false, COMPRESSION_NONE, "w"},
    {"strips lzw big-endian", false, false, COMPRESSION_LZW, "wb"},
    {"strips packbits planes", false, true, COMPRESSION_PACKBITS, "w"},
    {"tiles deflate", true, false, COMPRESSION_ADOBE_DEFLATE, "w"},
    {"tiles planes bigtiff", true, true, COMPRESSION_NONE, "w8"},
};

// Fills one chunk buffer at a time from the raster and has libtiff encode it. The ASSERT macros
// return from the function they stand in, so this has to return void, and a failure here ends the
// helper but not the test that called it.
void writeTiffAs(const std::string &path, const Raster &raster,
                 const TiffKind &kind) {
  TIFF *tif = TIFFOpen(path.c_str(), kind.mode);
  ASSERT_NE(tif, nullptr);
  const int bits = int(8 * sampleBytes(raster.type));
  // TIFFSetField is variadic, so nothing converts its arguments to the type of the tag. The casts
  // supply what libtiff takes out again: 32 bits for sizes, 16 for counts.
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(raster.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(raster.height));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(raster.channels));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
  TIFFSetField(
      tif, TIFFTAG_SAMPLEFORMAT,
      raster.type == SampleType::F32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
               raster.channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  // An even channel count, 2 or 4, means that the last channel is alpha. The photometric tag
  // accounts for one or three samples, so the additional one has to be declared, as a count and a
  // pointer to that many values.
  if (raster.channels % 2 == 0) {
    const uint16_t alpha = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &alpha);
  }
  TIFFSetField(tif, TIFFTAG_COMPRESSION, kind.compression);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG,
               kind.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  // Four channels give planes 4 and perPixel 1 when separate, planes 1 and perPixel 4 when
  // interleaved. The product is the channel count either way, which lets one copying loop serve
  // both.
  const int planes = kind.separate ? raster.channels : 1;
  const int perPixel = raster.channels / planes;
  const size_t sample = sampleBytes(raster.type);
  // Chunk sizes that leave partial chunks at the right and bottom edges.
  const int chunkWidth = kind.tiled ? 16 : raster.width;
  // TIFF wants tile sides in multiples of 16, while a strip may have any height. A picture of 83 x
  // 66 ends in a tile column 3 pixels wide, a tile row 2 pixels high and a strip of 1 row.
  const int chunkHeight = kind.tiled ? 32 : 5;
  if (kind.tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(chunkWidth));
    TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(chunkHeight));
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(chunkHeight));
  }
  std::vector<unsigned char> chunk(size_t(chunkWidth) * chunkHeight * perPixel *
                                   sample);
  // The chunks are visited in the order in which TIFF numbers them: plane, then row, then column.
  // For strips chunkWidth is the picture's width, so the x loop runs once.
  for (int plane = 0; plane < planes; ++plane)
    for (int y0 = 0; y0 < raster.height; y0 += chunkHeight)
      for (int x0 = 0; x0 < raster.width; x0 += chunkWidth) {
        // An edge tile is written at its full size, so without this its padding would carry pixels
        // of the chunk before it.
        std::fill(chunk.begin(), chunk.end(), 0);
        const int rows = std::min(chunkHeight, raster.height - y0);
        // The source steps by all the channels of the raster, the destination by perPixel, and
        // plane + c picks the channel. With three separate planes, plane 2 at x = 4 reads sample 4
        // * 3 + 2 = 14 of the row and stores it as sample 4 of the strip's row.
        for (int r = 0; r < rows; ++r)
          for (int x = x0; x < std::min(x0 + chunkWidth, raster.width); ++x)
            for (int c = 0; c < perPixel; ++c)
              std::memcpy(
                  chunk.data() +
                      ((size_t(r) * chunkWidth + x - x0) * perPixel + c) *
                          sample,
                  raster.row(y0 + r) +
                      (size_t(x) * raster.channels + plane + c) * sample,
                  sample);
        if (kind.tiled) {
          ASSERT_GT(TIFFWriteEncodedTile(
                        tif, TIFFComputeTile(tif, x0, y0, 0, uint16_t(plane)),
                        chunk.data(), tmsize_t(chunk.size())),
                    0);
        } else {
          // A tile is encoded with its padding, but the last strip holds just the rows that are
          // left, so its size comes from rows and not from the buffer.
          const size_t bytes = size_t(rows) * chunkWidth * perPixel * sample;
          ASSERT_GT(TIFFWriteEncodedStrip(
                        tif, TIFFComputeStrip(tif, y0, uint16_t(plane)),
                        chunk.data(), tmsize_t(bytes)),
                    0);
        }
      }
  // Closing writes out the directory with the tags, so the path can be read only after this.
  TIFFClose(tif);
}

struct Shape {
  int channels;
  SampleType type;
};

const Shape kTiffShapes[] = {
    {1, SampleType::U8},  {2, SampleType::U8},  {3, SampleType::U8},
    {4, SampleType::U8},  {1, SampleType::U16}, {3, SampleType::U16},
    {4, SampleType::U16}, {1, SampleType::F32}, {2, SampleType::F32},
    {3, SampleType::F32}, {4, SampleType::F32},
};

std::string traceOf(const Shape &shape) {
  return std::to_string(shape.channels) + " channels " +
         sampleTypeName(shape.type);
}

class TiffTest : public ToolTest {};

// The tool's own TIFFs (deflate strips untiled, uncompressed tiles from a
// tiled run) come back as they went in, through tiles of other sizes too.
TEST_F(TiffTest, WrittenAndReadAtEveryDepthAndChannelCount) {
  for (const Shape &shape : kTiffShapes) {
    SCOPED_TRACE(traceOf(shape));
    // Neither 45 nor 37 is a multiple of a tile side used below, so every tiling here ends in
    // partial tiles at the right and at the bottom.
    const Raster picture = makePicture(45, 37, shape.channels, shape.type, 9);
    writeImage(path("in.tif"), picture);
    EXPECT_TRUE(sameRaster(readImage(path("in.tif")), picture));
    ASSERT_EQ(run({"copy", "in.tif", "out.tif"}).exitCode, 0);
    EXPECT_TRUE(sameRaster(readImage(path("out.tif")), picture));
    ASSERT_EQ(run({"copy", "--tile", "16x32", "in.tif", "tiled.tif"}).exitCode,
              0);
    EXPECT_TRUE(sameRaster(readImage(path("tiled.tif")), picture));
    // Library tiles of 24 x 8 over the file's 16 x 32; written as 32 x 16.
    ASSERT_EQ(
        run({"copy", "--tile", "24x8", "tiled.tif", "again.tif"}).exitCode, 0);
    EXPECT_TRUE(sameRaster(readImage(path("again.tif")), picture));
  }
}

// TIFFs of other layouts: strips and tiles with partial edge chunks, one
// plane per channel, compressions, BigTIFF, big-endian samples.
TEST_F(TiffTest, ReadsStripsTilesPlanesAndBigTiff) {
  for (const TiffKind &kind : kTiffKinds)
    for (const Shape &shape :
         {Shape{1, SampleType::U8}, Shape{4, SampleType::U16},
          Shape{2, SampleType::F32}, Shape{3, SampleType::F32}}) {
      SCOPED_TRACE(std::string(kind.name) + ", " + traceOf(shape));
      const Raster picture =
          makePicture(41, 70, shape.channels, shape.type, 11);
      writeTiffAs(path("in.tif"), picture, kind);
      EXPECT_TRUE(sameRaster(readImage(path("in.tif")), picture));
      // The first size equals the tiles of the tiled kinds and the second divides them evenly. The
      // third is wider than the 41 pixels of the picture, and its 24 rows straddle the file's tile
      // rows of 32.
      for (const char *tile : {"16x32", "8x8", "48x24"}) {
        SCOPED_TRACE(tile);
        ASSERT_EQ(run({"copy", "--tile", tile, "in.tif", "out.tif"}).exitCode,
                  0);
        EXPECT_TRUE(sameRaster(readImage(path("out.tif")), picture));
      }
    }
}

// An operation through tiles writes the same TIFF as without them.
TEST_F(TiffTest, TiledRunEqualsUntiledRun) {
  writeImage(path("in.tif"), makePicture(70, 50, 3, SampleType::U16, 12));
  // The 5x3 box needs neighbours two pixels to each side and one above and below, so it reads
  // across tile borders. The resize makes 70 x 50 into 105 x 75, so the output tiles do not line
  // up with the input tiles.
  for (const std::vector<std::string> &op :
       {std::vector<std::string>{"blur", "--box", "5x3"},
        std::vector<std::string>{"resize", "--factor", "3/2", "--inter",
                                 "cubic"},
        std::vector<std::string>{"yuv2rgb", "--planar"}}) {
    SCOPED_TRACE(op[0]);
    // Both runs start from the same words, so tiling is the one option in which they differ.
    std::vector<std::string> plain = op, tiled = op;
    plain.insert(plain.end(), {"in.tif", "plain.tif"});
    tiled.insert(tiled.end(), {"--tile", "16x16", "in.tif", "tiled.tif"});
    ASSERT_EQ(run(plain).exitCode, 0);
    ASSERT_EQ(run(tiled).exitCode, 0);
    EXPECT_TRUE(
        sameRaster(readImage(path("tiled.tif")), readImage(path("plain.tif"))));
  }
}

// TIFFs, read and written one thread at a time, and PNM files written from
// several threads with alpha left out or made gray, give the bytes of one
// thread, untiled and through tiles.
TEST_F(TiffTest, ThreadsGiveTheOneThreadBytes) {
  // The alpha channel is there for the PPM output, which has to drop it, and for --gray, which has
  // to carry it past the colour channels.
  const Raster picture = makePicture(83, 66, 4, SampleType::U16, 14);
  writeTiffAs(path("strips.tif"), picture, kTiffKinds[1]);
  writeTiffAs(path("tiles.tif"), picture, kTiffKinds[3]);
  // The operation name has to come first in each entry, because the thread option is inserted
  // right behind it.
  const std::vector<std::vector<std::string>> kRuns = {
      {"blur", "--box", "5x5"},
      {"resize", "--factor", "1/2", "--inter", "cubic"},
      {"copy", "--gray"},
  };
  for (const char *input : {"strips.tif", "tiles.tif"})
    for (const std::vector<std::string> &runArgs : kRuns)
      for (const char *output : {"out.tif", "out.ppm"})
        for (const char *tile : {"--tile=0", "--tile=16x16"}) {
          SCOPED_TRACE(std::string(input) + " " + runArgs[0] + " " + output +
                       " " + tile);
          std::vector<std::string> args = runArgs;
          // The option sits at index 1 and stays there while more words are appended, so the
          // second run needs to replace just args[1].
          args.insert(args.begin() + 1, "--threads=1");
          // "--tile=0" merely labels the untiled case in the trace and is not passed to the tool.
          if (std::string(tile) != "--tile=0") args.push_back(tile);
          args.insert(args.end(), {input, output});
          ASSERT_EQ(run(args).exitCode, 0);
          // Taken before the second run, which writes to the same name.
          const std::string expected = readBytes(output);
          args[1] = "--threads=4";
          ASSERT_EQ(run(args).exitCode, 0);
          // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binary files.
          EXPECT_TRUE(readBytes(output) == expected);
        }
}

// SIGTERM to a job that writes a tiled TIFF: neither its temporary file nor
// the output is left.
TEST_F(TiffTest, InterruptedTiledWriteLeavesNothing) {
  // Enlarged three times this makes 3000 x 2400 pixels, or 112500 tiles of 8 x 8, which gives the
  // signal a long stretch of writing to land in.
  writeImage(path("in.tif"), makePicture(1000, 800, 3, SampleType::U8, 15));
  interruptUnderWay({"resize", "--factor", "3", "--inter", "cubic", "--tile",
                     "8x8", "in.tif", "out.tif"},
                    SIGTERM, "out.tif");
}

// The peak memory that --stats tells, in MiB.
double peakOf(const std::string &err) {
  // Stays -1 when the text holds no such figure.
  double mebibytes = -1;
  const size_t at = err.rfind("peak memory ");
  if (at != std::string::npos)
    std::sscanf(err.c_str() + at, "peak memory %lf", &mebibytes);
  return mebibytes;
}

// Past the memory budget a run from a tiled TIFF goes through tiles and
// reads the file a band of its tiles at a time: the bytes of the untiled
// run, in far less than the untiled run's two pictures.
TEST_F(TiffTest, RunPastTheBudgetReadsTheFileInPlace) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizer's shadow memory changes the peak";

  const Raster picture = makePicture(3000, 2000, 3, SampleType::U8, 16);
  // 3000 * 2000 * 3 bytes are 18000000, about 17.2 MiB, so one picture alone is far beyond the 2M
  // budget given below.
  const double pictureMebibytes = picture.data.size() / 1048576.0;
  writeTiffAs(path("in.tif"), picture, kTiffKinds[3]);
  const RunResult untiled =
      run({"blur", "--box", "5x5", "--stats", "in.tif", "plain.ppm"});
  ASSERT_EQ(untiled.exitCode, 0) << untiled.err;
  const RunResult tiled = run({"blur", "--box", "5x5", "--stats", "--memory",
                               "2M", "in.tif", "budget.ppm"});
  ASSERT_EQ(tiled.exitCode, 0) << tiled.err;
  // Searching backwards from position 0 can match at the start only, so this tests for a prefix.
  // The prefix shows which path the run took: the second command names no tile size, so its tiles
  // come from the budget.
  EXPECT_EQ(untiled.err.rfind("vek: untiled, ", 0), 0u) << untiled.err;
  EXPECT_EQ(tiled.err.rfind("vek: 256x256 tiles, ", 0), 0u) << tiled.err;
  EXPECT_TRUE(readBytes("plain.ppm") == readBytes("budget.ppm"));
  // The untiled run holds input and output, some 34 MiB. Staying 1.5 pictures, about 25.7 MiB,
  // below its peak leaves no room for a whole picture in the tiled run.
  EXPECT_LT(peakOf(tiled.err), peakOf(untiled.err) - 1.5 * pictureMebibytes);
}

// A tile of the written file that is written again keeps the pixels that
// the second write leaves alone, read back from the file.
TEST_F(TiffTest, TileWrittenTwiceKeepsItsOtherPixels) {
  Raster expected = makePicture(40, 20, 3, SampleType::U8, 13);
  {
    OutputFile out(path("twice.tif"));
    std::unique_ptr<PixelStore> store =
        createTiffStore(out, 40, 20, 3, SampleType::U8, 16, 16);
    // The 40 x 20 picture takes three columns and two rows of 16 x 16 tiles, the last column 8
    // pixels wide and the last row 4 high. Each run crosses all three columns, so the upper tiles
    // have all their pixels after y = 15.
    for (int y = 0; y < 20; ++y) store->writeRun(0, y, 40, expected.row(y));
    // Tile 1,0 is complete, hence in the file; change one run of it.
    const unsigned char changed[3 * 5] = {1, 2,  3,  4,  5,  6,  7, 8,
                                          9, 10, 11, 12, 13, 14, 15};
    // Pixels 18 to 22 of row 3 lie inside tile 1,0, which spans 16 to 31, so the write covers a
    // small part of a single tile.
    store->writeRun(18, 3, 5, changed);
    std::memcpy(expected.row(3) + 18 * 3, changed, sizeof changed);
    std::vector<unsigned char> run(40 * 3);
    // Row 3 must show the new run between its old neighbours. Row 4, read next, lies in the same
    // tile and must be unchanged, which fails if the second write started from an empty tile.
    store->readRun(0, 3, 40, run.data());
    EXPECT_EQ(0, std::memcmp(run.data(), expected.row(3), run.size()));
    store->readRun(0, 4, 40, run.data());
    EXPECT_EQ(0, std::memcmp(run.data(), expected.row(4), run.size()));
    // The store is finished before the file is committed. The block then destroys the store ahead
    // of out, as it was declared later, and both are gone when the path is read below.
    store->finish();
    out.commit();
  }
  EXPECT_TRUE(sameRaster(readImage(path("twice.tif")), expected));
}

// Classic TIFF addresses its contents with 32-bit offsets, so a file of 4 GiB or more needs the
// BigTIFF layout.
TEST(BigTiff, ChosenWhenTheFileMayPassFourGigabytes) {
  EXPECT_FALSE(needsBigTiff(0));
  // 4000 MiB are 4194304000 bytes, about 100 million short of the 4294967296 that 32 bits can
  // count.
  EXPECT_FALSE(needsBigTiff(uint64_t(4000) << 20));
  EXPECT_TRUE(needsBigTiff(uint64_t(4) << 30));
  // The product is 4800000000. The cast on the first factor makes the whole multiplication 64 bits
  // wide; in int it would overflow.
  EXPECT_TRUE(needsBigTiff(uint64_t(20000) * 20000 * 3 * 4));
}

// The tool with its standard input fed from bytes (through a pipe) or a
// file, its standard output kept in out.
RunResult runWithInput(const std::vector<std::string> &args,
                       const std::string &dir, const std::string &bytes,
                       const std::string &inputFile = "") {
  std::vector<std::string> words = {VEK_TOOL_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  // The pointers lead into the strings of words, so words must be complete before the first one is
  // taken and must not change until the spawn is done.
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Without an input file the tool gets a pipe, even when bytes is empty; it then meets end of
  // file at once.
  if (inputFile.empty()) {
    if (pipe(pipeFds) != 0) return {-1, "", "pipe failed"};
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    // The child must not keep the write end. Holding it, the tool would never see the end of its
    // own standard input.
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, inputFile.c_str(), O_RDONLY,
                                     0);
  }
  // Output goes to files and not to pipes, so the tool cannot stall on a full output pipe while
  // this function is still busy feeding its input.
  const std::string outPath = dir + "/.stdout", errPath = dir + "/.stderr";
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order they were added, so the paths above are resolved from the test's
  // own working directory and names in args from dir. The program is looked up after this step, so
  // a relative VEK_TOOL_PATH would be taken from dir as well.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid;
  // posix_spawn returns its error number directly. It is kept until the pipe has been closed and
  // is tested after that.
  const int spawned =
      posix_spawn(&pid, VEK_TOOL_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (inputFile.empty()) {
    // As long as the parent holds a read end too, writing to a tool that has already quit would
    // fill the pipe and block instead of failing.
    close(pipeFds[0]);
    // A tool that refuses its options before reading leaves the pipe
    // without a reader: the write then fails instead of ending the test.
    const auto previous = signal(SIGPIPE, SIG_IGN);
    // A write may take fewer bytes than offered, so done moves on by what was accepted. After a
    // failed spawn the loop is skipped.
    for (size_t done = 0; spawned == 0 && done < bytes.size();) {
      const ssize_t put =
          write(pipeFds[1], bytes.data() + done, bytes.size() - done);
      if (put <= 0) break;
      done += size_t(put);
    }
    signal(SIGPIPE, previous);
    // This gives the tool its end of file. It has to come before waitpid, or a tool that reads to
    // the end and this function would wait for each other.
    close(pipeFds[1]);
  }
  if (spawned != 0) return {-1, "", "spawn failed"};
  int status = 0;
  waitpid(pid, &status, 0);
  // 128 stands for a tool that did not exit by itself, for instance one ended by a signal.
  RunResult result{WIFEXITED(status) ? WEXITSTATUS(status) : 128, "", ""};
  std::ifstream out(outPath, std::ios::binary), err(errPath, std::ios::binary);
  result.out.assign(std::istreambuf_iterator<char>(out), {});
  result.err.assign(std::istreambuf_iterator<char>(err), {});
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  return result;
}

class StreamTest : public ToolTest {
 protected:
  RunResult runFed(const std::vector<std::string> &args,
                   const std::string &bytes) const {
    return runWithInput(args, dir_, bytes);
  }
  Raster fromOutput(const RunResult &result) const {
    // readImage wants a path, so the captured bytes go through a file. Its extension names no
    // format, and none is needed, as the reader goes by content.
    writeBytes("stdout.bin", result.out);
    return readImage(path("stdout.bin"));
  }
};

// Every format through a pipe into the tool and out of it, tiled or not.
TEST_F(StreamTest, PipesInAndOutInEveryFormat) {
  const Raster rgb = makePicture(30, 20, 3, SampleType::U16, 21);
  for (const char *format : {"png", "tiff", "ppm", "pfm"})
    for (bool tiled : {false, true}) {
      SCOPED_TRACE(std::string(format) + (tiled ? " tiled" : ""));
      // The name in.bin says nothing about the format, so it is handed over explicitly.
      writeImage(path("in.bin"), rgb, {true, parseFormatName(format)});
      std::vector<std::string> args = {"copy", "-", "-", "--format", format};
      if (tiled) args.insert(args.begin() + 1, {"--tile", "16x16"});
      const RunResult result = runFed(args, readBytes("in.bin"));
      ASSERT_EQ(result.exitCode, 0) << result.err;
      EXPECT_EQ(result.err, "");
      const Raster back = fromOutput(result);
      // PFM stores floats, so the 16-bit picture comes back converted. The tolerance of 0 still
      // asks for exactly the converted values.
      if (std::string(format) == "pfm")
        EXPECT_TRUE(nearRaster(back, convertRaster(rgb, SampleType::F32), 0));
      else
        EXPECT_TRUE(sameRaster(back, rgb));
    }
  // A named input that is a pipe.
  writeImage(path("in.png"), rgb);
  const RunResult named =
      runFed({"copy", "/dev/stdin", "out.png"}, readBytes("in.png"));
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_TRUE(sameRaster(readImage(path("out.png")), rgb));
  // JPEG in and out, and standard input that is a regular file.
  writeImage(path("in.jpg"), makePicture(32, 24, 3, SampleType::U8, 22, true));
  // Naming a file makes runWithInput open it as standard input and ignore the empty bytes
  // argument.
  const RunResult jpeg = runWithInput({"copy", "-", "-", "--format", "jpg"},
                                      dir_, "", path("in.jpg"));
  ASSERT_EQ(jpeg.exitCode, 0) << jpeg.err;
  // JPEG is lossy, so the pixels are not compared.
  EXPECT_EQ(fromOutput(jpeg).width, 32);
}

TEST_F(StreamTest, FailedRunWritesNothingToStandardOutput) {
  writeImage(path("in.png"), makePicture(30, 20, 3, SampleType::U8, 23));
  const std::string png = readBytes("in.png");
  // The cases fail at different stages: on the options, on a PNG cut after 100 bytes, which still
  // has its signature and is taken for a PNG, and on empty input, which matches no kind.
  const struct {
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    const char *message;
  } cases[] = {
      {{"copy", "in.png", "-"},
       "",
       1,
       "vek: writing to standard output needs --format\n"},
      {{"blur", "--box", "3x3", "--anchor", "5,0", "-", "-", "--format", "png"},
       png,
       1,
       "vek: --anchor 5,0 lies outside the 3x3 box"},
      {{"copy", "-", "out.png"},
       png.substr(0, 100),
       1,
       "vek: standard input: not a readable PNG file"},
      {{"copy", "-", "out.png"},
       "",
       1,
       "vek: standard input: not a picture of a kind the tool reads"},
      {{"copy", "in.png", "-", "--format", "gif"},
       "",
       1,
       "vek: --format: expected png, jpeg, tiff, pgm, ppm, pnm or pfm, got "
       "'gif'\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const RunResult result = runFed(c.args, c.input);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, "");
    // Only the start is compared, so an entry may leave out the end of a longer message.
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    EXPECT_FALSE(exists("out.png"));
  }
}

class FormatTest : public ToolTest {};

// The input's kind comes from its first bytes, whatever its name says.
TEST_F(FormatTest, InputKnownByItsContent) {
  const Raster rgb = makePicture(25, 17, 3, SampleType::U8, 31);
  const Raster gray16 = makePicture(25, 17, 1, SampleType::U16, 32);
  const struct {
    const char *written;
    const char *named;
    const Raster &picture;
  } cases[] = {
      {"a.png", "png-named.jpg", rgb},
      {"b.tif", "tiff-named.png", gray16},
      {"c.ppm", "ppm-named.tif", rgb},
      {"d.pgm", "pgm-without-extension", gray16},
      {"e.png", "png-named.pfm", gray16},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.named);
    writeImage(path(c.written), c.picture);
    // The extension chose the format when the picture was written. Renaming afterwards leaves
    // those bytes under a name that tells something else or nothing.
    ASSERT_EQ(std::rename(path(c.written).c_str(), path(c.named).c_str()), 0);
    // TIFF holds both 8-bit colour and 16-bit gray unchanged, so one output name suits every case.
    ASSERT_EQ(run({"copy", c.named, "out.tif"}).exitCode, 0);
    EXPECT_TRUE(sameRaster(readImage(path("out.tif")), c.picture));
  }
  writeBytes("notes.txt", "a line of text\n");
  const RunResult text = run({"copy", "notes.txt", "out.png"});
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_EQ(text.err,
            "vek: notes.txt: not a picture of a kind the tool reads (PNG, "
            "JPEG, TIFF, PGM, PPM, PFM)\n");
}

double meanError(const Raster &a, const Raster &b) {
  // The data is compared byte by byte, so the result is a mean sample difference for U8 pictures
  // only. Both rasters must have the same size and channels, and a must not be empty.
  double sum = 0;
  for (size_t i = 0; i < a.data.size(); ++i)
    sum += std::abs(int(a.data[i]) - int(b.data[i]));
  return sum / a.data.size();
}

TEST_F(FormatTest, JpegQualityTradesSizeForLoss) {
  const Raster picture = makePicture(96, 64, 3, SampleType::U8, 33, true);
  writeImage(path("in.png"), picture);
  // The two runs also cover both spellings of an option, with its value as the next word and after
  // an equals sign.
  ASSERT_EQ(run({"copy", "--quality", "10", "in.png", "low.jpg"}).exitCode, 0);
  ASSERT_EQ(run({"copy", "--quality=100", "in.png", "high.jpg"}).exitCode, 0);
  EXPECT_LT(readBytes("low.jpg").size() * 2, readBytes("high.jpg").size());
  EXPECT_GT(meanError(readImage(path("low.jpg")), picture),
            2 * meanError(readImage(path("high.jpg")), picture));
  // 0 and 101 lie just outside the accepted range; the word that is no number has a message of its
  // own.
  for (const auto &[value, message] :
       std::vector<std::pair<std::string, std::string>>{
           {"0", "vek: --quality: expected a number from 1 to 100, got '0'\n"},
           {"101",
            "vek: --quality: expected a number from 1 to 100, got '101'\n"},
           {"good", "vek: --quality: expected a number, got 'good'\n"}}) {
    const RunResult result =
        run({"copy", "--quality", value, "in.png", "out.jpg"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, message);
  }
  const RunResult png = run({"copy", "--quality", "50", "in.png", "out.png"});
  EXPECT_EQ(png.exitCode, 1);
  EXPECT_EQ(png.err, "vek: --quality applies to JPEG output only, not PNG\n");
  EXPECT_FALSE(exists("out.png") || exists("out.jpg"));
}

// The first channels of each pixel, or its BT.601 luma and alpha.
Raster channelsOf(const Raster &in, int channels, bool gray) {
  // With gray set the input must start with RGB, and asking for two channels needs a fourth one in
  // it to take the alpha from.
  Raster out;
  shapeRaster(out, in.width, in.height, channels, in.type);
  const size_t bytes = sampleBytes(in.type);
  for (size_t i = 0; i < size_t(in.width) * in.height; ++i) {
    const unsigned char *from = in.data.data() + i * in.pixelBytes();
    unsigned char *to = out.data.data() + i * out.pixelBytes();
    if (!gray) {
      // Alpha is the last channel and both rasters share one sample type, so copying the shorter
      // output pixel drops it.
      std::memcpy(to, from, out.pixelBytes());
      continue;
    }
    // The argument's value is never used; its type alone tells the lambda how to read the samples.
    auto luma = [&](auto sample) {
      using T = decltype(sample);
      const T *rgb = reinterpret_cast<const T *>(from);
      const double y = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
      // Integers are rounded by adding a half before the cast cuts off the fraction: 10, 20, 35
      // give 2.99 + 11.74 + 3.99 = 18.72, then 19.22, hence 19. The weights add up to 1, so white
      // stays white. Floats are stored as computed.
      const T value = std::is_same_v<T, float> ? T(y) : T(y + 0.5);
      std::memcpy(to, &value, bytes);
      // rgb counts in samples and to counts in bytes, so both offsets skip what is needed: three
      // colours in the input, one luma in the output.
      if (channels == 2) std::memcpy(to + bytes, rgb + 3, bytes);
    };
    if (in.type == SampleType::U8) luma(uint8_t());
    if (in.type == SampleType::U16) luma(uint16_t());
    if (in.type == SampleType::F32) luma(float());
  }
  return out;
}

// Alpha left out with a note where the format has no room for it, RGB made
// gray on request; the same through tiles.
TEST_F(FormatTest, ChannelsTheOutputCannotHold) {
  const Raster rgba = makePicture(35, 19, 4, SampleType::U16, 34);
  const Raster graya = makePicture(35, 19, 2, SampleType::U8, 35);
  const Raster rgb = makePicture(35, 19, 3, SampleType::F32, 36);
  writeImage(path("rgba.png"), rgba);
  writeImage(path("graya.png"), graya);
  writeImage(path("rgb.pfm"), rgb);
  const struct {
    std::vector<std::string> args;
    Raster expected;
    // All that the run may print to standard error; an empty note means that it must stay silent.
    const char *note;
  } cases[] = {
      {{"rgba.png", "out.ppm"},
       channelsOf(rgba, 3, false),
       "vek: note: PPM holds no alpha channel; out.ppm gets the result "
       "without it\n"},
      {{"graya.png", "out.pgm"},
       channelsOf(graya, 1, false),
       "vek: note: PGM holds no alpha channel; out.pgm gets the result "
       "without it\n"},
      {{"rgba.png", "out.pfm"},
       convertRaster(channelsOf(rgba, 3, false), SampleType::F32),
       "vek: note: PFM holds no alpha channel; out.pfm gets the result "
       "without it\n"},
      {{"--gray", "rgb.pfm", "out.pfm"}, channelsOf(rgb, 1, true), ""},
      // Made gray from the samples the file stores.
      {{"--gray", "rgb.pfm", "out.pgm"},
       channelsOf(convertRaster(rgb, SampleType::U16), 1, true),
       ""},
      {{"--gray", "rgba.png", "out.png"}, channelsOf(rgba, 2, true), ""},
      {{"--gray", "rgba.png", "out.pgm"},
       channelsOf(rgba, 1, true),
       "vek: note: PGM holds no alpha channel; out.pgm gets the result "
       "without it\n"},
      {{"rgba.png", "out.tif"}, rgba, ""},
  };
  for (const auto &c : cases)
    for (bool tiled : {false, true}) {
      std::vector<std::string> args = c.args;
      args.insert(args.begin(), "copy");
      if (tiled) args.insert(args.begin() + 1, {"--tile", "16x8"});
      // The last two words are the input and output names, whatever options come before them.
      SCOPED_TRACE(args[args.size() - 2] + " " + args.back() +
                   (tiled ? " tiled" : ""));
      const RunResult result = run(args);
      ASSERT_EQ(result.exitCode, 0) << result.err;
      EXPECT_EQ(result.err, c.note);
      // The small tolerance is for float results, where the same luma computed in another way can
      // differ in its last bits.
      EXPECT_TRUE(nearRaster(readImage(path(args.back())), c.expected, 1e-6f));
    }
  // JPEG: the same note, the colour channels within JPEG's loss.
  const Raster smooth = makePicture(32, 24, 4, SampleType::U8, 37, true);
  writeImage(path("smooth.png"), smooth);
  const RunResult jpeg = run({"copy", "smooth.png", "out.jpg"});
  ASSERT_EQ(jpeg.exitCode, 0);
  EXPECT_EQ(jpeg.err,
            "vek: note: JPEG holds no alpha channel; out.jpg gets the result "
            "without it\n");
  EXPECT_LT(meanError(readImage(path("out.jpg")), channelsOf(smooth, 3, false)),
            3.0);
}

TEST_F(FormatTest, GrayRefusedWhereItCannotApply) {
  writeImage(path("rgb.png"), makePicture(20, 10, 3, SampleType::U8, 38));
  writeImage(path("gray.png"), makePicture(20, 10, 1, SampleType::U8, 39));
  // The refusal is checked untiled, through tiles and for standard output, and --gray on a picture
  // that is gray already is an error and not ignored.
  const struct {
    std::vector<std::string> args;
    const char *message;
  } cases[] = {
      {{"copy", "rgb.png", "out.pgm"},
       "vek: out.pgm: PGM holds gray pictures and the result is in colour "
       "(make it gray with --gray, or write PPM)\n"},
      {{"copy", "--tile", "8x8", "rgb.png", "out.pgm"},
       "vek: out.pgm: PGM holds gray pictures and the result is in colour "
       "(make it gray with --gray, or write PPM)\n"},
      {{"copy", "--gray", "gray.png", "out.pgm"},
       "vek: --gray: the result is gray already\n"},
      {{"copy", "rgb.png", "-", "--format", "pgm"},
       "vek: standard output: PGM holds gray pictures and the result is in "
       "colour (make it gray with --gray, or write PPM)\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 2]);
    const RunResult result = run(c.args);
    EXPECT_EQ(result.exitCode, 1);
    // The whole text must match, which also rules out a second line after the refusal.
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(exists("out.pgm"));
    EXPECT_TRUE(leftovers().empty());
  }
}

}  // namespace
