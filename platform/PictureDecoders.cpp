/*
 * Decodes PNG data with libpng and JPEG data with libjpeg into pf24bit TBitmaps, and reads each
 * format's declared size without decoding. Each decode builds a state struct, then a handle whose
 * library decoder has callbacks pointing into that state, then calls a setjmp-guarded function
 * that reads the header, refuses oversize pictures through TooLarge, sets the conversions and
 * fills the bitmap row by row. Library errors store their message in the state and jump back to
 * that function, which returns false. The public function turns the state's flags or message into
 * an EPictureError.
 */
#include "platform/PictureDecoders.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

// Both libraries report errors by longjmp. Every function that calls setjmp below
// keeps only trivially destructible locals; whatever owns memory lives in a struct
// of the caller's frame, which the jump never leaves.

namespace {

// Zero sides are refused along with huge ones. Comparing width with kMaxPicturePixels / height
// avoids computing width * height: for 10000 x 10001, 100000000 / 10001 is 9999, so the width of
// 10000 is refused. The INT32_MAX bounds make the later int casts hold.
bool TooLarge(size_t width, size_t height)
{
    return width == 0 || height == 0 || width > size_t(INT32_MAX) || height > size_t(INT32_MAX)
        || width > kMaxPicturePixels / height;
}

[[noreturn]] void ThrowTooLarge(const char* kind, size_t width, size_t height)
{
    throw EPictureError(QStringLiteral("%1 picture has an unsupported size (%2 x %3 pixels)")
                            .arg(QLatin1String(kind))
                            .arg(width)
                            .arg(height));
}

// Blends one channel over white: the value weighted by alpha plus 255 weighted by the rest,
// divided by 255 and rounded by the +127. Value 0 at alpha 128 gives (0 + 255 * 127 + 127) / 255 =
// 127. Alpha 255 returns the value, and alpha 0 gives 255.
uint8_t Over(unsigned value, unsigned alpha)
{
    return uint8_t((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

// ---- PNG -------------------------------------------------------------------

struct PngState {
    // The input that PngRead consumes: data and size stay fixed, and pos advances with each read.
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    // Filled by PngError; DecodePng throws it when tooLarge is not set.
    char message[200] = {};
    size_t width = 0;
    size_t height = 0;
    bool tooLarge = false;
    TBitmap bitmap;
    std::vector<uint8_t> pixels; // rows of the bitmap, filled as they are decoded
    std::vector<uint8_t> buffer; // four channels, composited afterwards
    // Row pointers into pixels or buffer, used only for interlaced pictures, which png_read_image
    // reads whole.
    std::vector<png_bytep> rows;
};

void PngRead(png_structp png, png_bytep out, size_t count)
{
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    // pos never passes size, so size - pos cannot wrap; a read past the end goes through
    // png_error, which jumps away instead of returning.
    if (count > state->size - state->pos)
        png_error(png, "Unexpected end of PNG data");
    std::memcpy(out, state->data + state->pos, count);
    state->pos += count;
}

void PngError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    // The message is cut to fit the 200-byte buffer; png_longjmp then returns 1 to the setjmp in
    // PngDecodeRows.
    std::snprintf(state->message, sizeof state->message, "%s", message ? message : "PNG error");
    png_longjmp(png, 1);
}

// Warnings are dropped and do not stop decoding.
void PngWarning(png_structp, png_const_charp) {}

bool PngDecodeRows(png_structp png, png_infop info, PngState* state)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, state, PngRead);
    png_read_info(png, info);
    state->width = png_get_image_width(png, info);
    state->height = png_get_image_height(png, info);
    // Checked before any pixel memory is reserved; tooLarge makes DecodePng report the declared
    // size.
    if (TooLarge(state->width, state->height)) {
        state->tooLarge = true;
        return false;
    }
    const int colorType = png_get_color_type(png, info);
    // These settings make every input arrive as 8-bit B, G, R with an optional alpha: expand turns
    // palettes, low-depth grey and transparency chunks into full channels, scale_16 narrows 16-bit
    // samples, and gray_to_rgb widens grey.
    png_set_expand(png);
    if (png_get_bit_depth(png, info) == 16)
        png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // More than one pass means an interlaced picture. It is set before png_read_update_info, so
    // the row reads apply it.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int channels = png_get_channels(png, info);
    // After the update, the count is 3 without alpha and 4 with it; any other count fails through
    // png_error.
    if (channels != 3 && channels != 4)
        png_error(png, "Unsupported PNG pixel layout");
    const int w = int(state->width), h = int(state->height);
    const size_t stride = TBitmap::StrideFor(w, pf24bit);
    // Reserved, not touched: a picture whose data ends early costs only the rows it has.
    state->pixels.reserve(stride * state->height);
    // Turns one row of four-byte B, G, R, A pixels into three-byte pixels composited over white.
    const auto composite = [w](const uint8_t* s, uint8_t* d) {
        for (int x = 0; x < w; ++x, s += 4, d += 3) {
            d[0] = Over(s[0], s[3]);
            d[1] = Over(s[1], s[3]);
            d[2] = Over(s[2], s[3]);
        }
    };
    if (passes > 1) {
        // Every pass revisits every row, so an interlaced picture needs all of them at once.
        state->rows.resize(state->height);
        // Three-channel rows decode straight into the bitmap rows. Four-channel rows go to buffer,
        // width * 4 bytes each, and are composited once every pass is done.
        if (channels == 3) {
            state->pixels.resize(stride * state->height);
            for (size_t y = 0; y < state->height; ++y)
                state->rows[y] = state->pixels.data() + y * stride;
        } else {
            const size_t rowBytes = state->width * 4;
            state->buffer.resize(rowBytes * state->height);
            for (size_t y = 0; y < state->height; ++y)
                state->rows[y] = state->buffer.data() + y * rowBytes;
        }
        png_read_image(png, state->rows.data());
        if (channels == 4) {
            state->pixels.resize(stride * state->height);
            for (size_t y = 0; y < state->height; ++y)
                composite(state->rows[y], state->pixels.data() + y * stride);
        }
    } else {
        // One buffer row is reused for every row of a four-channel picture.
        if (channels == 4)
            state->buffer.resize(state->width * 4);
        for (size_t y = 0; y < state->height; ++y) {
            state->pixels.resize(state->pixels.size() + stride);
            // The resize stays within the reserved capacity, and row is taken after it, so it
            // points at the row just added.
            uint8_t* row = state->pixels.data() + y * stride;
            if (channels == 3) {
                png_read_row(png, row, nullptr);
            } else {
                png_read_row(png, state->buffer.data(), nullptr);
                composite(state->buffer.data(), row);
            }
        }
    }
    state->bitmap = TBitmap(w, h, pf24bit, std::move(state->pixels));
    return true;
}

// Text, colour profile, palette suggestion and Exif chunks: five bytes a name.
constexpr png_byte kSkippedPngChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf";
// Must equal the number of names in kSkippedPngChunks.
constexpr int kSkippedPngChunkCount = 6;

class PngHandle {
public:
    // The state is the error pointer for PngError and the io pointer for PngRead, so it must
    // outlive the handle.
    explicit PngHandle(PngState& state)
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning))
    {
        if (!png_)
            throw EPictureError(QStringLiteral("Cannot start the PNG decoder"));
        info_ = png_create_info_struct(png_);
        if (!info_) {
            // A constructor that throws runs no destructor, so the read structure made above is
            // freed here.
            png_destroy_read_struct(&png_, nullptr, nullptr);
            throw EPictureError(QStringLiteral("Cannot start the PNG decoder"));
        }
        // libpng allocates a text or profile chunk's declared length before reading it,
        // so a chunk claiming 2 GB costs 2 GB whatever the file holds. None of them
        // changes the pixels: they are skipped unread.
        png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, kSkippedPngChunks, kSkippedPngChunkCount);
    }
    ~PngHandle() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngHandle(const PngHandle&) = delete;
    PngHandle& operator=(const PngHandle&) = delete;
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// ---- JPEG ------------------------------------------------------------------

struct JpegState {
    // jpeg_std_error fills it; JpegHandle then replaces error_exit and output_message.
    jpeg_error_mgr errors{};
    // Set by the setjmp in JpegDecodeRows or JpegReadSize, and jumped to by JpegErrorExit.
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    size_t width = 0;
    size_t height = 0;
    bool tooLarge = false;
    // Set for a colour space that JpegDecodeRows does not convert.
    bool unsupported = false;
    TBitmap bitmap;
    std::vector<uint8_t> pixels; // rows of the bitmap, filled as they are decoded
    // One row of four CMYK samples a pixel, converted into the bitmap row after each read.
    std::vector<uint8_t> cmykRow;
};

void JpegErrorExit(j_common_ptr cinfo)
{
    // libjpeg's fatal-error handler must not return: the message is formatted into the state, then
    // control jumps to the running decode's setjmp.
    auto* state = static_cast<JpegState*>(cinfo->client_data);
    (*cinfo->err->format_message)(cinfo, state->message);
    std::longjmp(state->jump, 1);
}

// Drops warnings and trace messages instead of printing them.
void JpegOutputMessage(j_common_ptr) {}

// Errors jump to the caller's setjmp.
void JpegReadHeader(jpeg_decompress_struct* cinfo, const QByteArray* data, JpegState* state)
{
    // The source reads straight from the QByteArray, which must stay alive and unchanged while
    // decoding.
    jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(data->constData()),
                 static_cast<unsigned long>(data->size()));
    // TRUE makes a stream holding only tables an error rather than a result.
    jpeg_read_header(cinfo, TRUE);
    state->width = cinfo->image_width;
    state->height = cinfo->image_height;
}

bool JpegDecodeRows(jpeg_decompress_struct* cinfo, const QByteArray* data, JpegState* state)
{
    if (setjmp(state->jump))
        return false;
    JpegReadHeader(cinfo, data, state);
    if (TooLarge(state->width, state->height)) {
        state->tooLarge = true;
        return false;
    }
    bool cmyk = false;
    // libjpeg converts grey, YCbCr and RGB straight into B, G, R order. CMYK and YCCK come out as
    // CMYK for the loop below, and other spaces are refused.
    switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        cinfo->out_color_space = JCS_EXT_BGR;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo->out_color_space = JCS_CMYK;
        cmyk = true;
        break;
    default:
        state->unsupported = true;
        return false;
    }
    jpeg_start_decompress(cinfo);
    const int w = int(state->width), h = int(state->height);
    const size_t stride = TBitmap::StrideFor(w, pf24bit);
    state->pixels.reserve(stride * state->height); // reserved, not touched
    // Only CMYK needs the extra row; the other spaces decode into the bitmap row itself.
    if (cmyk)
        state->cmykRow.resize(state->width * 4);
    // Photoshop writes CMYK inverted and says so with its Adobe marker.
    const bool inverted = cinfo->saw_Adobe_marker;
    while (cinfo->output_scanline < cinfo->output_height) {
        // output_scanline counts the rows read so far, so it is the index of the next row; pixels
        // grows by one stride before that row is read.
        const size_t y = cinfo->output_scanline;
        state->pixels.resize((y + 1) * stride);
        uint8_t* d = state->pixels.data() + y * stride;
        JSAMPROW row = cmyk ? state->cmykRow.data() : d;
        jpeg_read_scanlines(cinfo, &row, 1);
        if (!cmyk)
            continue;
        const uint8_t* s = state->cmykRow.data();
        for (int x = 0; x < w; ++x, s += 4, d += 3) {
            // After this step each value is 255 minus the amount of ink. Blue is yellow's value
            // times black's, divided by 255 and rounded; green uses magenta, and red uses cyan.
            // Plain samples C 0, M 0, Y 255, K 0 give ye 0 and k 255, so B 0, G 255, R 255:
            // yellow.
            const unsigned c = inverted ? s[0] : 255u - s[0], m = inverted ? s[1] : 255u - s[1],
                           ye = inverted ? s[2] : 255u - s[2], k = inverted ? s[3] : 255u - s[3];
            d[0] = uint8_t((ye * k + 127) / 255);
            d[1] = uint8_t((m * k + 127) / 255);
            d[2] = uint8_t((c * k + 127) / 255);
        }
    }
    // An error in jpeg_finish_decompress still jumps back, so the function returns false although
    // the bitmap was already set.
    state->bitmap = TBitmap(w, h, pf24bit, std::move(state->pixels));
    jpeg_finish_decompress(cinfo);
    return true;
}

// Reads only the header, under its own setjmp, so a bad header gives false.
bool JpegReadSize(jpeg_decompress_struct* cinfo, const QByteArray* data, JpegState* state)
{
    if (setjmp(state->jump))
        return false;
    JpegReadHeader(cinfo, data, state);
    return true;
}

class JpegHandle {
public:
    explicit JpegHandle(JpegState& state)
    {
        // cinfo_.err and client_data point into the state, so the state must outlive the handle.
        cinfo_.err = jpeg_std_error(&state.errors);
        state.errors.error_exit = JpegErrorExit;
        state.errors.output_message = JpegOutputMessage;
        cinfo_.client_data = &state; // kept by the create call
        jpeg_create_decompress(&cinfo_);
    }
    ~JpegHandle() { jpeg_destroy_decompress(&cinfo_); }
    JpegHandle(const JpegHandle&) = delete;
    JpegHandle& operator=(const JpegHandle&) = delete;
    jpeg_decompress_struct* cinfo() { return &cinfo_; }

private:
    jpeg_decompress_struct cinfo_{};
};

} // namespace

TBitmap DecodePng(const QByteArray& data)
{
    // state is declared before handle, so the decoder is destroyed while the state its callbacks
    // use still exists.
    PngState state;
    state.data = reinterpret_cast<const uint8_t*>(data.constData());
    state.size = size_t(data.size());
    PngHandle handle(state);
    if (!PngDecodeRows(handle.png(), handle.info(), &state)) {
        if (state.tooLarge)
            ThrowTooLarge("PNG", state.width, state.height);
        // Any other failure carries the message that PngError stored.
        throw EPictureError(QString::fromLatin1(state.message));
    }
    return std::move(state.bitmap);
}

// The same limit DecodePng and DecodeJpeg apply, so a size from ReadPngSize or ReadJpegSize can be
// checked before decoding.
bool DecodablePictureSize(size_t width, size_t height)
{
    return !TooLarge(width, height);
}

bool ReadPngSize(const QByteArray& data, size_t& width, size_t& height)
{
    // The signature, then the header chunk, which must come first: 13 bytes named IHDR.
    static const char kStart[] = "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR";
    // The 8-byte signature, the length and the chunk name make 16 bytes. Width and height follow
    // as two big-endian 32-bit numbers, so at least 24 bytes are needed.
    const qsizetype startSize = sizeof kStart - 1;
    if (data.size() < startSize + 8 || std::memcmp(data.constData(), kStart, size_t(startSize)) != 0)
        return false;
    // Reads four bytes starting at at, most significant first; the size check above keeps every
    // index inside data.
    const auto be32 = [&data](qsizetype at) {
        size_t v = 0;
        for (qsizetype i = 0; i < 4; ++i)
            v = (v << 8) | uint8_t(data[at + i]);
        return v;
    };
    width = be32(startSize);
    height = be32(startSize + 4);
    return true;
}

bool ReadJpegSize(const QByteArray& data, size_t& width, size_t& height)
{
    JpegState state;
    JpegHandle handle(state);
    // Any header error reported through libjpeg gives false.
    if (!JpegReadSize(handle.cinfo(), &data, &state))
        return false;
    width = state.width;
    height = state.height;
    return true;
}

TBitmap DecodeJpeg(const QByteArray& data)
{
    JpegState state;
    JpegHandle handle(state);
    // The checks below choose the message in order: declared size, colour space, then libjpeg's
    // own message.
    if (!JpegDecodeRows(handle.cinfo(), &data, &state)) {
        if (state.tooLarge)
            ThrowTooLarge("JPEG", state.width, state.height);
        if (state.unsupported)
            throw EPictureError(QStringLiteral("Unsupported JPEG colour space"));
        throw EPictureError(QString::fromLatin1(state.message));
    }
    return std::move(state.bitmap);
}
