#include "platform/ExtendedAttributes.h"

#include <algorithm>
#include <cerrno>
#include <sys/xattr.h>

namespace {

// Runs a call of the listxattr/getxattr family with a buffer that grows until the answer fits:
// the first call with no buffer tells the size, which may grow before the second.
template <typename Call> std::optional<QByteArray> askGrowing(Call call) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray buffer(size, Qt::Uninitialized);
        const ssize_t filled = call(buffer.data(), size_t(buffer.size()));
        if (filled >= 0) {
            buffer.truncate(filled);
            return buffer;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
    return std::nullopt;
}

template <typename List, typename Get>
std::optional<ExtendedAttributes> readAttributes(List list, Get get) {
    std::optional<QByteArray> names = askGrowing(list);
    if (!names)
        return errno == ENOTSUP ? std::optional(ExtendedAttributes()) : std::nullopt;
    ExtendedAttributes attributes;
    for (const QByteArray& name : names->split('\0')) {
        if (name.isEmpty())
            continue;
        std::optional<QByteArray> value = askGrowing(
            [&](char* buffer, size_t size) { return get(name.constData(), buffer, size); });
        // Gone since the list was read: it is no longer the file's.
        if (!value && errno == ENODATA)
            continue;
        if (!value)
            return std::nullopt;
        attributes.append({name, *value});
    }
    std::sort(attributes.begin(), attributes.end());
    return attributes;
}

} // namespace

std::optional<ExtendedAttributes> extendedAttributesOf(const QByteArray& path) {
    const char* file = path.constData();
    return readAttributes(
        [file](char* buffer, size_t size) { return ::llistxattr(file, buffer, size); },
        [file](const char* name, char* buffer, size_t size) {
            return ::lgetxattr(file, name, buffer, size);
        });
}

std::optional<ExtendedAttributes> extendedAttributesOf(int fd) {
    return readAttributes(
        [fd](char* buffer, size_t size) { return ::flistxattr(fd, buffer, size); },
        [fd](const char* name, char* buffer, size_t size) {
            return ::fgetxattr(fd, name, buffer, size);
        });
}

void setExtendedAttributes(int fd, const ExtendedAttributes& attributes) {
    const auto named = [&](const QByteArray& name) {
        return std::any_of(attributes.begin(), attributes.end(),
                           [&](const auto& attribute) { return attribute.first == name; });
    };
    // A new file may have taken attributes of its own, as an access list from the folder's
    // default one.
    if (const std::optional<ExtendedAttributes> present = extendedAttributesOf(fd)) {
        for (const auto& attribute : *present) {
            if (!named(attribute.first))
                ::fremovexattr(fd, attribute.first.constData());
        }
    }
    for (const auto& [name, value] : attributes)
        ::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0);
}
