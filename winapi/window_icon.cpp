// Icon files decoded by Qt's image readers (the .ico reader among them).
#include "winapi/window_icon.h"

#include <QImage>
#include <QImageReader>

#include <sys/stat.h>

namespace win {

// Picks the largest picture in an image file and copies it out as packed ARGB pixels. LoadBigIcon
// checks the path, reads the images in turn, then converts the chosen one and copies it row by
// row. *icon is written only on success.
BOOL LoadBigIcon(const char* path, BigIcon* icon) {
    struct stat st {};
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    QImageReader reader(QString::fromLocal8Bit(path));
    QImage best;
    // imageCount() may be 0 when the format cannot tell, so at least one read is tried.
    for (int i = 0, n = std::max(1, reader.imageCount()); i < n; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        QImage image = reader.read();
        // A null best measures 0 by 0, so the first readable image wins; equal areas keep the
        // earlier one.
        if (!image.isNull() && image.width() * image.height() > best.width() * best.height()) best = image;
    }
    if (best.isNull() || best.width() > 1024 || best.height() > 1024) {
        SetLastError(11);  // ERROR_BAD_FORMAT
        return FALSE;
    }
    best = best.convertToFormat(QImage::Format_ARGB32);
    icon->width = best.width();
    icon->height = best.height();
    icon->argb.resize(std::size_t(icon->width) * icon->height);
    for (int y = 0; y < icon->height; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(best.constScanLine(y));
        std::copy(line, line + icon->width, icon->argb.begin() + std::ptrdiff_t(y) * icon->width);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace win
