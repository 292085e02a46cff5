/*
 * Converts text between the core's UTF-8 std::string and QString, and record keys between their
 * stored bytes and their shown form.
 */
#include "gui/QtText.hpp"

#include "tasks/Extras.hpp"

namespace vx {

// The length is passed, so zero bytes inside the string are kept.
QString ToQString(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

std::string ToStdString(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString KeyText(const std::string& key) { return ToQString(KeyToUtf8(key)); }
std::string KeyBytes(const QString& text) { return ToStdString(text); }

QString MessageText(const std::string& text) { return ToQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

}  // namespace vx
