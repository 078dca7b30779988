#pragma once

#include <QStringView>
#include <optional>

// The one rule by which numbers are read from text (platform/IntegerRule.h), for Qt's strings.
std::optional<qint32> parseIntegerText(QStringView text);

// parseIntegerText, with the caller's fallback for every text the rule rejects.
qint32 integerTextOr(QStringView text, qint32 fallback);
