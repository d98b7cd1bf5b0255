#include "ui/glyph_button.h"

#include <QPushButton>

namespace {

const char GLYPH_BUTTON_STYLE[] = "border: none; min-height: 24px;";
constexpr int GLYPH_BUTTON_WIDTH = 32;

} // namespace

QPushButton *make_glyph_button(const QString &glyph, const QString &tooltip, QWidget *parent)
{
    auto *button = new QPushButton(glyph, parent);
    button->setToolTip(tooltip);
    button->setStyleSheet(QString::fromLatin1(GLYPH_BUTTON_STYLE));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton *make_fixed_glyph_button(const QString &glyph, const QString &tooltip, QWidget *parent)
{
    QPushButton *button = make_glyph_button(glyph, tooltip, parent);
    button->setFixedWidth(GLYPH_BUTTON_WIDTH);
    return button;
}
