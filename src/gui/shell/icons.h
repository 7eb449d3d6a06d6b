#pragma once
// The icon table and the help pages.

#include <QIcon>
#include <QString>

namespace vantric {

// The icon called `name` in the icon table (for example "exit_icon"); an empty icon when the name
// is unknown or its file is missing.
QIcon get_icon(const QString& name);
// The file of `name` under resources/images/, or an empty text for an unknown name.
QString icon_file(const QString& name);

// The "file://" address of a help topic ("vantric", "ostrell" or one of the topic anchors such as
// "importing_data").
QString help_url(const QString& topic);
// Opens a help topic in the program's help window, at the topic's anchor.
void open_help(const QString& topic);

}  // namespace vantric
