#pragma once

#include <QPlainTextEdit>
#include <optional>

// A read-only view of a child's output that can open an answer area after the last line, so the
// user types a program's input (or a terminal command) right where the prompt stands.
class InlineInputOutput : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit InlineInputOutput(QWidget *parent = nullptr);

    void start_input();
    void stop_input();
    void set_interrupt_enabled(bool enabled);

signals:
    void input_submitted(const QString &text);
    void interrupt_requested();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool _is_own_shortcut(const QKeyEvent *event) const;
    int _input_end() const;
    void _move_to_input_end();
    QString _input_text() const;
    int _clamped_input_start();

    bool _interrupt_enabled = false;
    std::optional<int> _input_start;
};
