#pragma once

class QHBoxLayout;
class QPushButton;
class QString;
class QWidget;

// A flat button showing one glyph, as the panes' title bars use them. It is for the mouse only:
// holding the keyboard focus, it would turn a Space meant for the editor into a click.
QPushButton *make_glyph_button(const QString &glyph, const QString &tooltip,
                               QWidget *parent = nullptr);

// The same at the fixed width that lines the minimize and maximize buttons up across the panes.
QPushButton *make_fixed_glyph_button(const QString &glyph, const QString &tooltip,
                                     QWidget *parent = nullptr);

// A pane's title bar: its title at the left, the minimize (▁) and maximize (▢) buttons at the
// right. The caller connects the buttons and may add its own to the layout around them.
struct PaneTitleBar
{
    QWidget *widget = nullptr;
    QHBoxLayout *layout = nullptr;
    QPushButton *minimize = nullptr;
    QPushButton *maximize = nullptr;
};
PaneTitleBar make_pane_title_bar(const QString &title, const QString &minimize_tooltip,
                                 const QString &maximize_tooltip, QWidget *parent = nullptr);
