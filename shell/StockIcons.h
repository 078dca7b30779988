#pragma once

#include <QIcon>
#include <QString>
#include <optional>

class QStyle;

// One of the dialog's stock icons: its picture and the name it is known by to tests and
// screen readers.
struct StockIcon {
    QIcon icon;
    QString name;
};

// The stock icon for an index of the settings, 0 to 7; none for any other index.
std::optional<StockIcon> stockIcon(qint32 index, const QStyle& style);
