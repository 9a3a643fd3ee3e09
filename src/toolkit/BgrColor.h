#pragma once

#include <QColor>

namespace toolkit {

// A colour written as 0xBBGGRR.
inline QColor BgrColor(unsigned bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

} // namespace toolkit
