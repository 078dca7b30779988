#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A broken invariant ends the run like a crash, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// Text for the parsers that take text: an odd first byte reads the rest as raw UTF-16LE code
// units (unpaired surrogates and NULs included), an even one as UTF-8, which keeps seeds legible.
inline QString FuzzText(const uint8_t* data, size_t size) {
    if (size == 0)
        return QString();
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const size_t restSize = size - 1;
    if ((data[0] & 1) == 0)
        return QString::fromUtf8(rest, static_cast<qsizetype>(restSize));
    QString text(static_cast<qsizetype>(restSize / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto low = static_cast<unsigned char>(rest[2 * i]);
        const auto high = static_cast<unsigned char>(rest[2 * i + 1]);
        text[i] = QChar(char16_t(high << 8 | low));
    }
    return text;
}

// One scratch directory per fuzzing process on a memory file system (saves sync every file),
// removed at exit.
class ScratchDirectory {
public:
    static const QString& Path() {
        static ScratchDirectory directory;
        return directory.Name;
    }

private:
    ScratchDirectory() {
        char pattern[] = "/dev/shm/tindravel-fuzz-XXXXXX";
        char fallback[] = "/tmp/tindravel-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            made = ::mkdtemp(fallback);
        if (!made) {
            std::perror("mkdtemp");
            std::abort();
        }
        Name = QString::fromLocal8Bit(made);
    }
    ~ScratchDirectory() { QDir(Name).removeRecursively(); }

    QString Name;
};

// Replaces the file's content with the given bytes.
inline void WriteScratchFile(const QString& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
    FUZZ_CHECK(std::fclose(file) == 0);
}

inline QByteArray ReadScratchFile(const QString& path) {
    QByteArray bytes;
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "rb");
    FUZZ_CHECK(file != nullptr);
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, static_cast<qsizetype>(count));
    std::fclose(file);
    return bytes;
}
