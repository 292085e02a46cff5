// Icons of the tool bar and of the record types: from the desktop's icon
// theme when it has them, else drawn here, so that every button has one.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace vx {

enum class TAppIcon {
    New, Open, Secure, File, Image, Remove, Extract, Preview, Up, Down, Sort, Font, AtlasJoin, MeshPort, Register,
    RecordFile, RecordImage, RecordFont, Application, Lock,
};

QIcon AppIcon(TAppIcon icon);

// The program's own icon as drawn here, at one size: the source of the
// installed hicolor icons and the window icon.
QPixmap ProgramIconPixmap(int size);
// The installed icon "vornexa-manager" when the desktop has it, else drawn.
QIcon ProgramIcon();

}  // namespace vx
