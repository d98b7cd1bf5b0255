#pragma once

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
