// Where text crosses between the windows and the core. The core's texts are
// UTF-8; record keys are 8-bit text, shown as UTF-8 (KeyToUtf8); the
// system's messages break lines with "\r\n".
#pragma once

#include <QString>

#include <string>

namespace vx {

QString ToQString(const std::string& utf8);
std::string ToStdString(const QString& text);

// A record key as the list and the previews show it, and an edited key back.
QString KeyText(const std::string& key);
std::string KeyBytes(const QString& text);

// A message of the system for a message box: "\r\n" becomes Qt's "\n".
QString MessageText(const std::string& text);

}  // namespace vx
