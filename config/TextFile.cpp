#include "config/TextFile.h"

#include "platform/AppError.h"
#include "platform/ErrorMessages.h"
#include "platform/LocaleCodec.h"
#include "platform/UniqueFd.h"

#include <QStringDecoder>

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A path as the error texts show it: decoded with the locale's character set.
QString ShownPath(const QByteArray& path) {
    return DecodeLocaleText(path).Text;
}

QByteArray ReadWholeFile(const QByteArray& path) {
    // Without blocking: opening a FIFO for reading would otherwise wait for a writer for ever.
    UniqueFd file(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.Get() < 0)
        throw FileOpenError(ShownPath(path), errno);
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        throw FileOpenError(ShownPath(path), errno);
    if (S_ISDIR(status.st_mode))
        throw FileOpenError(ShownPath(path), EISDIR);
    // A FIFO, socket or device has no settled content to read, and reading one may never end.
    if (!S_ISREG(status.st_mode))
        throw FileOpenError(ShownPath(path), EINVAL);

    QByteArray bytes;
    if (status.st_size > 0)
        bytes.reserve(status.st_size);
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw FileOpenError(ShownPath(path), errno);
        if (count == 0)
            break;
        bytes.append(buffer, count);
    }
    return bytes;
}

// Code units are taken as they are, unpaired surrogates included. An odd last byte is half a
// unit, no character, and is dropped without counting as a loss.
QString DecodeUtf16(QByteArrayView bytes, bool bigEndian) {
    QString text(bytes.size() / 2, Qt::Uninitialized);
    char16_t* unit = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        *unit++ = bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    }
    return text;
}

QByteArray EncodeUtf16(QStringView text, bool bigEndian) {
    QByteArray bytes;
    bytes.reserve(2 + text.size() * 2);
    bytes.append(bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2);
    for (const QChar c : text) {
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    }
    return bytes;
}

char16_t Unit(QChar c) {
    return c.unicode();
}
char16_t Unit(char c) {
    return static_cast<unsigned char>(c);
}

// Cuts text or bytes at CR, LF and CR LF and hands each line to add; a NUL ends the text.
// Returns false when a NUL cut something off.
template <typename View, typename AddLine> bool CutLines(View text, AddLine add) {
    qsizetype pos = 0;
    while (pos < text.size()) {
        if (Unit(text[pos]) == u'\0')
            return false;
        qsizetype end = pos;
        while (end < text.size() && Unit(text[end]) != u'\r' && Unit(text[end]) != u'\n' &&
               Unit(text[end]) != u'\0')
            ++end;
        add(text.sliced(pos, end - pos));
        pos = end;
        if (pos < text.size() && Unit(text[pos]) == u'\r') {
            ++pos;
            if (pos < text.size() && Unit(text[pos]) == u'\n')
                ++pos;
        } else if (pos < text.size() && Unit(text[pos]) == u'\n') {
            ++pos;
        }
    }
    return true;
}

// A file the locale's character set cannot decode whole, read line by line: each line that
// does not decode keeps its bytes beside its text. The charsets a locale uses never put a CR or
// LF byte inside a character, so the bytes cut into the same lines as the text.
void DecodeLocaleLines(QByteArrayView bytes, TextFileContent& content) {
    content.Lossless = false;
    content.Whole = CutLines(bytes, [&](QByteArrayView line) {
        DecodedText decoded = DecodeLocaleText(line);
        content.LineBytes.append(decoded.Lossless ? QByteArray() : line.toByteArray());
        content.Lines.append(std::move(decoded.Text));
    });
}

// The locale's character set for lines that have no bytes of their own to keep.
QByteArray EncodeLocaleLines(const QStringList& lines, const QList<QByteArray>& lineBytes) {
    QByteArray bytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool kept = i < lineBytes.size() && !lineBytes[i].isEmpty();
        bytes += kept ? lineBytes[i] : EncodeLocaleText(lines[i]);
        bytes += "\r\n";
    }
    return bytes;
}

// The file a save should replace: a symbolic link is followed so that the link stays a link.
QByteArray ResolveLinks(const QByteArray& path) {
    QByteArray current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat status {};
        if (::lstat(current.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(current.constData(), target.data(), target.size());
        if (length < 0 || length >= target.size())
            return current;
        target.truncate(length);
        if (!target.startsWith('/')) {
            const qsizetype slash = current.lastIndexOf('/');
            target.prepend(slash < 0 ? QByteArray() : current.left(slash + 1));
        }
        current = target;
    }
    return current; // a loop: let open() report ELOOP
}

// A fresh name beside the target, so that the rename stays within one file system.
QByteArray TemporaryName(const QByteArray& target) {
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 random{std::random_device{}()};
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray directory = slash < 0 ? QByteArray() : target.left(slash + 1);
    const QByteArray base = target.mid(slash + 1);
    return directory + '.' + base + ".tmp-" + QByteArray::number(::getpid()) + '-' +
           QByteArray::number(counter++) + '-' + QByteArray::number(random(), 36);
}

bool WriteAll(int fd, QByteArrayView bytes) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t count = ::write(fd, data, static_cast<size_t>(left));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data += count;
        left -= count;
    }
    return true;
}

void SyncDirectoryOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray directory = slash < 0 ? QByteArray(".") : path.left(slash + 1);
    UniqueFd fd(::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        ::fsync(fd.Get()); // the data is safe already; this only makes the new name durable
}

} // namespace

TextFileContent DecodeTextFile(QByteArrayView all) {
    TextFileContent content;
    QString text;
    if (all.startsWith("\xFF\xFE")) {
        content.Encoding = TextEncoding::Utf16LE;
        text = DecodeUtf16(all.sliced(2), false);
    } else if (all.startsWith("\xFE\xFF")) {
        content.Encoding = TextEncoding::Utf16BE;
        text = DecodeUtf16(all.sliced(2), true);
    } else if (all.startsWith("\xEF\xBB\xBF")) {
        content.Encoding = TextEncoding::Utf8;
        // Qt's decoder replaces bad sequences; any replacement means the file is not UTF-8 and
        // the whole text is dropped. A second mark after the first one is text.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                         QStringConverter::Flag::ConvertInitialBom);
        text = decoder.decode(all.sliced(3));
        if (decoder.hasError()) {
            text.clear();
            content.Lossless = false;
            content.Whole = false;
        }
    } else {
        DecodedText decoded = DecodeLocaleText(all);
        if (!decoded.Lossless) {
            DecodeLocaleLines(all, content);
            return content;
        }
        text = std::move(decoded.Text);
    }

    if (!CutLines(QStringView(text),
                  [&](QStringView line) { content.Lines.append(line.toString()); })) {
        content.Lossless = false;
        content.Whole = false;
    }
    return content;
}

TextFileContent LoadTextFile(const QByteArray& path) {
    return DecodeTextFile(ReadWholeFile(path));
}

QByteArray EncodeTextFile(const QStringList& lines, TextEncoding encoding,
                          const QList<QByteArray>& lineBytes) {
    QString text;
    qsizetype length = 0;
    for (const QString& line : lines)
        length += line.size() + 2;
    text.reserve(length);
    for (const QString& line : lines) {
        text += line;
        text += u"\r\n";
    }

    switch (encoding) {
    case TextEncoding::Utf16LE:
        return EncodeUtf16(text, false);
    case TextEncoding::Utf16BE:
        return EncodeUtf16(text, true);
    case TextEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8(); // a lone surrogate becomes '?'
    case TextEncoding::Locale:
        break;
    }
    return lineBytes.isEmpty() ? EncodeLocaleText(text) : EncodeLocaleLines(lines, lineBytes);
}

// Not QSaveFile: the error texts need each step's errno, and the old file's owner and mode stay.
// The new content goes to a temporary file beside the target and is renamed over it only once
// it is complete and synced, so a failed save leaves the old file as it was. A failing rename
// is reported as the file-create error: the new file could not be put in place.
void SaveTextFile(const QByteArray& path, const QStringList& lines, TextEncoding encoding,
                  const QList<QByteArray>& lineBytes) {
    const QByteArray bytes = EncodeTextFile(lines, encoding, lineBytes);
    const QByteArray target = ResolveLinks(path);
    struct stat old {};
    const bool existed = ::stat(target.constData(), &old) == 0;
    if (!existed && errno != ENOENT)
        throw FileCreateError(ShownPath(path), errno); // a link loop, an unreachable directory, ...
    if (existed) {
        if (S_ISDIR(old.st_mode))
            throw FileCreateError(ShownPath(path), EISDIR);
        // Replacing by rename would get past a read-only file; creating it anew would not.
        if (::access(target.constData(), W_OK) != 0)
            throw FileCreateError(ShownPath(path), errno);
    }

    QByteArray temporary;
    UniqueFd file;
    for (int attempt = 0; file.Get() < 0; ++attempt) {
        temporary = TemporaryName(target);
        // 0666 lets the umask (and a default ACL) decide a new file's permissions.
        file.Reset(::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                          0666));
        if (file.Get() < 0 && (errno != EEXIST || attempt == 100))
            throw FileCreateError(ShownPath(path), errno);
    }

    if (existed) {
        // Owner first: a change of owner may clear the set-id bits that fchmod then restores.
        // Only root may give a file away, so a refusal here is expected and harmless.
        [[maybe_unused]] const int chownResult = ::fchown(file.Get(), old.st_uid, old.st_gid);
        if (::fchmod(file.Get(), old.st_mode & 07777) != 0) {
            ::unlink(temporary.constData());
            throw WriteError();
        }
    }
    if (!WriteAll(file.Get(), bytes) || ::fsync(file.Get()) != 0 || file.Close() != 0) {
        ::unlink(temporary.constData());
        throw WriteError();
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        throw FileCreateError(ShownPath(path), error);
    }
    SyncDirectoryOf(target);
}
