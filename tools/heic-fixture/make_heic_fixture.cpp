// Writes the HEIC photos the dial-image tests read.
//
// Without an option: 64 x 48 pixels, the left half red and the right half
// blue, stored with the instruction to turn it 90 degrees clockwise for
// display (as phones store upright portraits). Read correctly it is 48 x 64
// with red on top.
//
// With --large: 4096 x 4096 pixels, the upper half red and the lower half
// blue, upright; a few KB of file for a 64 MB picture, to measure what a read
// holds in memory.
//
//   g++ -std=c++20 make_heic_fixture.cpp $(pkg-config --cflags --libs libheif) -o make_heic_fixture
//   ./make_heic_fixture ../../tests/platform/fixtures/rotated.heic
//   ./make_heic_fixture --large ../../tests/platform/fixtures/large-4096.heic

#include <libheif/heif.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool large = argc == 3 && std::strcmp(argv[1], "--large") == 0;
    if (argc != 2 && !large) {
        std::fprintf(stderr, "usage: %s [--large] OUT.heic\n", argv[0]);
        return 2;
    }
    const char* out = argv[argc - 1];
    const int w = large ? 4096 : 64, h = large ? 4096 : 48;
    heif_init(nullptr);
    heif_context* ctx = heif_context_alloc();
    heif_image* image = nullptr;
    heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, w, h, 8);
    int stride = 0;
    uint8_t* p = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = p + y * stride + x * 3;
            const bool red = large ? y < h / 2 : x < w / 2;
            px[0] = red ? 220 : 20;
            px[1] = 20;
            px[2] = red ? 20 : 220;
        }
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, large ? 30 : 90);
    heif_encoding_options* options = heif_encoding_options_alloc();
    if (!large) options->image_orientation = heif_orientation_rotate_90_cw;
    heif_error err = heif_context_encode_image(ctx, image, encoder, options, nullptr);
    if (err.code != heif_error_Ok) {
        std::fprintf(stderr, "encode: %s\n", err.message);
        return 1;
    }
    err = heif_context_write_to_file(ctx, out);
    if (err.code != heif_error_Ok) {
        std::fprintf(stderr, "write: %s\n", err.message);
        return 1;
    }
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(ctx);
    heif_deinit();
    return 0;
}
