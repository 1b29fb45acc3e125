#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace corvane {

// One sound, decoded a piece at a time: whatever its length, only a few
// packets and one converted frame are held at once. Opening reads the header
// and decodes the first frame, so a file that is no sound is known at once;
// everything after that happens in read(), which may run on any one thread.
//
// The file is read through our own I/O, never handed to the demuxers as a
// path or URL, and only plain audio containers are accepted.
class AudioStream {
public:
    struct Format {
        int sampleRate = 0;
        int channels = 0;  // 1 or 2
    };

    // The stream, or null with a German reason in `error`; `fileError`, when
    // given, receives why the file itself did not open (an errno, or
    // kNotARegularFile), and 0 when it opened.
    static std::unique_ptr<AudioStream> openFile(const QString& path, QString* error, int* fileError = nullptr);
    // `typeHint` (a demuxer name such as "wav") skips format detection.
    static std::unique_ptr<AudioStream> openData(const QByteArray& bytes, const char* typeHint, QString* error);
    ~AudioStream();

    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Length of one play in seconds as the header states it; when the header
    // does not say, the length of what the first frame holds. 0 for a sound
    // without a single sample.
    double duration() const;
    // Converts to this rate and channel count from now on (surround is mixed
    // down). Until called, read() delivers the sound's own rate, and its
    // channels with surround counted as two.
    void setOutputFormat(Format format);
    Format outputFormat() const;

    // Up to `frames` interleaved signed 16-bit frames of the current play.
    // 0 when the play has ended, -1 on a fault (error() says which). A file
    // that stops far short of the length its header states is a fault: it
    // was cut off.
    qint64 read(qint16* out, qint64 frames);
    // Back to the first sample for another play, without reopening.
    bool rewind();
    const QString& error() const;

    // For tests: runs before every read of a sound file's bytes, on the
    // thread that reads, so a test can make a file as slow as a network home.
    using ReadHook = void (*)();
    static void setFileReadHook(ReadHook hook);

    struct Impl;

private:
    explicit AudioStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvane
