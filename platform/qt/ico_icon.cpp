/*
 * Decodes the bytes of an .ico file through Qt's "ico" image reader into a list of images.
 * IconFromIco puts every image into one QIcon. IcoImage picks the image whose width is nearest the
 * asked side.
 */
#include "platform/qt/ico_icon.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <cstdlib>
#include <vector>

namespace platform::qt {
namespace {

std::vector<QImage> IcoImages(std::span<const unsigned char> icoFile) {
    std::vector<QImage> images;
    if (icoFile.empty()) {
        return images;
    }
    // fromRawData does not copy: the caller's bytes must outlive the buffer and the reader, both
    // local here.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(icoFile.data()),
                                               static_cast<qsizetype>(icoFile.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    const int count = reader.imageCount();
    // Reading stops at the first index the reader cannot jump to.
    for (int index = 0; index < count && reader.jumpToImage(index); ++index) {
        QImage image = reader.read();
        // Images that fail to decode are skipped, so an unreadable file yields an empty list.
        if (!image.isNull()) {
            images.push_back(std::move(image));
        }
    }
    return images;
}

}  // namespace

QIcon IconFromIco(std::span<const unsigned char> icoFile) {
    QIcon icon;
    for (const QImage& image : IcoImages(icoFile)) {
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QPixmap IcoImage(std::span<const unsigned char> icoFile, int side) {
    const QImage* best = nullptr;
    const std::vector<QImage> images = IcoImages(icoFile);
    for (const QImage& image : images) {
        // Only widths are compared, and ties keep the earlier image. Example: for side 24, widths
        // 16 and 32 are both 8 away, so 16 stays.
        if (best == nullptr || std::abs(image.width() - side) < std::abs(best->width() - side)) {
            best = &image;
        }
    }
    return best != nullptr ? QPixmap::fromImage(*best) : QPixmap();
}

}  // namespace platform::qt
