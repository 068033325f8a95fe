#pragma once
// Pictures from a whole .ico file held in the resources. Qt thread.

#include <QIcon>
#include <QPixmap>
#include <span>

namespace platform::qt {

// Every image of the file as one icon (a 32x32 and a 16x16 image serve as big and small icon);
// a null icon when the bytes are no readable .ico.
QIcon IconFromIco(std::span<const unsigned char> icoFile);

// The image of the file closest to side x side pixels; a null pixmap when there is none.
QPixmap IcoImage(std::span<const unsigned char> icoFile, int side);

}  // namespace platform::qt
