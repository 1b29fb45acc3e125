#include "platform/system/HeifImage.h"

#include "platform/system/ImageFile.h"

#include <libheif/heif.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace corvane {

namespace {

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// libheif reads the file as it decodes, through the device the caller opened.
int64_t devicePosition(void* device) { return static_cast<QIODevice*>(device)->pos(); }
int deviceRead(void* data, size_t size, void* device) {
    auto* d = static_cast<QIODevice*>(device);
    return d->read(static_cast<char*>(data), qint64(size)) == qint64(size) ? 0 : -1;
}
int deviceSeek(int64_t position, void* device) { return static_cast<QIODevice*>(device)->seek(position) ? 0 : -1; }
heif_reader_grow_status deviceReaches(int64_t size, void* device) {
    return size <= static_cast<QIODevice*>(device)->size() ? heif_reader_grow_status_size_reached
                                                            : heif_reader_grow_status_size_beyond_eof;
}
constexpr heif_reader kDeviceReader{1, devicePosition, deviceRead, deviceSeek, deviceReaches};

// RGBA bytes as libheif gives them, straight, into premultiplied ones.
void premultiplyInPlace(uint8_t* pixels, int width, int height, int stride) {
    for (int y = 0; y < height; ++y) {
        uint8_t* p = pixels + qsizetype(y) * stride;
        for (int x = 0; x < width; ++x, p += 4) {
            const unsigned alpha = p[3];
            if (alpha == 255) continue;
            for (int c = 0; c < 3; ++c) {
                // Rounded division by 255.
                const unsigned t = p[c] * alpha + 128;
                p[c] = uint8_t((t + (t >> 8)) >> 8);
            }
        }
    }
}

}  // namespace

bool looksLikeHeif(QIODevice& file) {
    const QByteArray head = file.peek(64);
    if (head.size() < 12) return false;
    const heif_filetype_result kind =
        heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()));
    return kind == heif_filetype_yes_supported || kind == heif_filetype_maybe;
}

QImage readHeifImage(QIODevice& file, int maxSide, QSize* fullSize) {
    // Once for the run, before the first context: the decoders register
    // themselves here, and images are read on several threads at once.
    static const bool initialised = heif_init(nullptr).code == heif_error_Ok;
    if (!initialised) return {};
    if (file.isSequential() || !file.seek(0)) return {};
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) return {};
    if (heif_context_read_from_reader(context.get(), &kDeviceReader, &file, nullptr).code != heif_error_Ok) return {};

    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) return {};
    std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);
    const qint64 w = heif_image_handle_get_width(handle.get());
    const qint64 h = heif_image_handle_get_height(handle.get());
    if (fullSize) *fullSize = QSize(int(std::clamp<qint64>(w, 0, INT_MAX)), int(std::clamp<qint64>(h, 0, INT_MAX)));
    if (w <= 0 || h <= 0 || w * h > kMaxImagePixels) return {};  // the decoder would allocate them all first

    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options) return {};
    // The container's rotation and mirroring are what make the photo stand
    // upright; libheif applies them unless told not to.
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = 1;
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get())
            .code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, ImageFree> image(rawImage);

    int stride = 0;
    uint8_t* pixels = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4) return {};

    // The decoded plane is the only whole copy of the picture there is: a
    // 16384 × 16384 photo takes 1 GB of it, on each thread that reads one.
    // Premultiplied where it lies, Qt scales it without a converted copy
    // first, and what is kept is only what the dial draws.
    premultiplyInPlace(pixels, width, height, stride);
    const QImage plane(pixels, width, height, stride, QImage::Format_RGBA8888_Premultiplied);
    const bool scale = maxSide > 0 && (width > maxSide || height > maxSide);
    // Both make an image of their own before the plane is released.
    QImage out = scale ? plane.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       : plane.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // In place, and nothing at all where it is in that format already.
    return std::move(out).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace corvane
