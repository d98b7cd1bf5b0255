/*
 * Creates the flat glyph buttons and, from them, a pane's title bar. The three functions build on
 * each other: the title bar asks for fixed-width buttons, which are plain glyph buttons with their
 * width set. Clicks are left for the caller to connect.
 */
#include "ui/glyph_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

const char GLYPH_BUTTON_STYLE[] = "border: none; min-height: 24px;";
constexpr int GLYPH_BUTTON_WIDTH = 32;
const QString MINIMIZE_GLYPH = QStringLiteral("▁");
const QString MAXIMIZE_GLYPH = QStringLiteral("▢");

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

PaneTitleBar make_pane_title_bar(const QString &title, const QString &minimize_tooltip,
                                 const QString &maximize_tooltip, QWidget *parent)
{
    PaneTitleBar bar;
    // The label and both buttons are children of this widget, so deleting it deletes them too; the
    // struct only holds pointers. Without a parent the caller owns the widget.
    bar.widget = new QWidget(parent);
    bar.layout = new QHBoxLayout(bar.widget);
    bar.layout->setContentsMargins(0, 0, 0, 0);
    bar.layout->addWidget(new QLabel(title, bar.widget));
    bar.layout->addStretch();
    bar.minimize = make_fixed_glyph_button(MINIMIZE_GLYPH, minimize_tooltip, bar.widget);
    bar.maximize = make_fixed_glyph_button(MAXIMIZE_GLYPH, maximize_tooltip, bar.widget);
    bar.layout->addWidget(bar.minimize);
    bar.layout->addWidget(bar.maximize);
    return bar;
}
