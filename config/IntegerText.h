#pragma once

#include <QStringView>
#include <optional>

// The one rule by which numbers are read from text: leading blanks (U+0020 only), at most one
// sign, then decimal digits within the signed 32-bit range, or a hexadecimal number after "$",
// "x", "X", "0x" or "0X" of at most 32 bits read as two's complement; nothing may follow.
std::optional<qint32> ParseIntegerText(QStringView text);

// ParseIntegerText, with the caller's fallback for every text the rule rejects.
qint32 IntegerTextOr(QStringView text, qint32 fallback);
