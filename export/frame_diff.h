// Comparing and copying frames of 32-bit pixels (QImage::Format_RGB32 or
// another 32-bit format with opaque pixels) of equal size.
#pragma once

#include <QImage>
#include <QRect>

// The smallest rectangle holding every pixel in which a and b differ; an
// empty rectangle when the frames are identical.
QRect ChangedRect(const QImage& a, const QImage& b);

// Copies the pixels of rect from source into target.
void CopyRect(QImage& target, const QImage& source, const QRect& rect);
