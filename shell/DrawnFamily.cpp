#include "shell/DrawnFamily.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <tuple>

namespace {
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

int slantOf(QFont::Style style) {
    switch (style) {
    case QFont::StyleItalic:
        return FC_SLANT_ITALIC;
    case QFont::StyleOblique:
        return FC_SLANT_OBLIQUE;
    case QFont::StyleNormal:
        break;
    }
    return FC_SLANT_ROMAN;
}

const char* genericFamilyOf(QFont::StyleHint hint) {
    switch (hint) {
    case QFont::SansSerif:
        return "sans-serif";
    case QFont::Serif:
        return "serif";
    case QFont::TypeWriter:
    case QFont::Monospace:
        return "monospace";
    case QFont::Cursive:
        return "cursive";
    case QFont::Fantasy:
        return "fantasy";
    default:
        return nullptr;
    }
}

// The language fontconfig fills in by default, from the locale.
QByteArray desktopLanguage() {
    Pattern defaults(FcPatternCreate());
    FcDefaultSubstitute(defaults.get());
    FcChar8* language = nullptr;
    if (FcPatternGetString(defaults.get(), FC_LANG, 0, &language) != FcResultMatch)
        return {};
    return QByteArray(reinterpret_cast<const char*>(language));
}

// The pattern Qt's fontconfig database hands to FcFontSort for a family it does not know,
// for text of no particular script: the family, the slant, the desktop's language and the
// style hint's generic family as a weak second choice.
Pattern fallbackPattern(const QByteArray& family, QFont::Style style, QFont::StyleHint hint) {
    Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.data()));
    FcPatternAddInteger(pattern.get(), FC_SLANT, slantOf(style));
    static const QByteArray language = desktopLanguage();
    if (!language.isEmpty())
        FcPatternAddString(pattern.get(), FC_LANG,
                           reinterpret_cast<const FcChar8*>(language.data()));
    if (const char* generic = genericFamilyOf(hint)) {
        FcValue value;
        value.type = FcTypeString;
        value.u.s = reinterpret_cast<const FcChar8*>(generic);
        FcPatternAddWeak(pattern.get(), FC_FAMILY, value, FcTrue);
    }
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

// fontconfig's first choice: the font FcFontSort would put first, its family as installed.
QString firstChoice(const QString& family, QFont::Style style, QFont::StyleHint hint) {
    Pattern pattern = fallbackPattern(family.toUtf8(), style, hint);
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8* name = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &name) != FcResultMatch)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(name));
}

bool knownToQt(const QString& family) {
    return !QFontDatabase::styles(family).isEmpty();
}

QString resolve(const QString& family, QFont::Style style, QFont::StyleHint hint) {
    if (family.isEmpty() || knownToQt(family))
        return family;
    // Qt takes the first of fontconfig's order that it knows; where that is not the first
    // choice, Qt is left to search itself.
    const QString choice = firstChoice(family, style, hint);
    return !choice.isEmpty() && knownToQt(choice) ? choice : family;
}
} // namespace

QString drawnFamily(const QFont& font) {
    using Key = std::tuple<QString, QFont::Style, QFont::StyleHint>;
    static std::map<Key, QString> found;
    const Key key{font.family(), font.style(), font.styleHint()};
    auto it = found.find(key);
    if (it == found.end())
        it = found.emplace(key, resolve(font.family(), font.style(), font.styleHint())).first;
    return it->second;
}

void drawInStandIn(QFont& font) {
    if (font.families().size() <= 1)
        font.setFamily(drawnFamily(font));
}
