#include "pictures/card_picture.h"

#include <utility>

#include "oracle/deck.h"
#include "pictures/card_file.h"
#include "pictures/picture.h"

CardPicture readCardPicture(const std::filesystem::path& folder, int card, int scale, QSize desktop)
{
    CardPicture picture;
    picture.file = oracle::pictureFileName(card);
    int ratio = 1;
    if (scale > 1) {
        if (std::string doubled = oracle::pictureFileName(card, 2); cardFileIsThere(folder, doubled)) {
            picture.file = std::move(doubled);
            ratio = 2;
        }
    }
    PictureRead read = readPicture(folder, picture.file, desktop * ratio);
    if (read.refusal) {
        picture.refusal = std::move(read.refusal);
        return picture;
    }
    picture.image = std::move(read.image);
    picture.image.setDevicePixelRatio(ratio);
    picture.size = read.size / ratio;
    return picture;
}
