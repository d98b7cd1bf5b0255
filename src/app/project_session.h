#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
struct RememberedProject;

// The open files the remembered project lists: every tab with a file, in tab order, and the
// current one.
struct OpenFiles
{
    QStringList files;
    std::optional<QString> current;
    // Lines (1-based) by file, as the remembered project keeps them.
    QMap<QString, QList<int>> breakpoints;
};

// The project folder of the window and the workflows that choose it: New Folder with its
// questions about the project root and the starter file, Open Folder, Close Project, and the
// remembered project of ~/.duvo_recent.json. It asks only through the dialog seam and creates no
// widget; the window follows its signals.
class ProjectSession : public QObject
{
    Q_OBJECT
public:
    explicit ProjectSession(QObject *parent = nullptr);

    const std::optional<QString> &folder() const { return _folder; }
    // Where the file dialogs start and New File creates: the project folder, else the home folder.
    QString start_folder() const;
    // Whether the user allowed the project root to be created during this run.
    bool root_permission_granted() const { return _root_permission_granted; }
    // ~/Duvo_Projects, where New Folder creates projects.
    static QString root();

    // What remember() writes beside the folder; asked for at the moment of writing.
    void set_open_files(std::function<OpenFiles()> open_files);

    // New Folder: the project root (asked for once per run), the project's name, and the offer of
    // a starter file. Returns whether a project folder was created.
    bool new_folder(QWidget *dialog_parent);
    // Open Folder: asks for the folder, starting in the project; false when none was chosen.
    bool open_folder_dialog(QWidget *dialog_parent);
    // Open Folder without the dialog (also the command line's folder argument).
    void open(const QString &folder);
    // Forgets the folder and the remembered project. The window closes the tabs first.
    void close();

    // At start-up: takes the remembered folder when it still is one and hands the record to
    // `reopen`, which puts its tabs back; the file is not rewritten meanwhile.
    void restore(const std::function<void(const RememberedProject &)> &reopen);
    // Writes the folder and the open files to the remembered project; nothing without a folder.
    void remember();

signals:
    // The folder in force changed, or is none after Close Project: the explorer and the
    // terminal follow.
    void project_changed(const std::optional<QString> &folder);
    // A project the user created or opened: the window brings the explorer forward.
    void project_opened(const QString &folder);
    // New Folder made an empty starter file in the new project: the window opens it in a tab.
    void starter_file_created(const QString &path);
    void status_message(const QString &text);

private:
    bool _ensure_root(QWidget *dialog_parent);
    void _set_folder(const QString &folder);
    void _offer_starter_file(const QString &folder, QWidget *dialog_parent);

    std::optional<QString> _folder;
    bool _root_permission_granted = false;
    // The folder the user chose after declining the project root, for the New Folder that asked.
    std::optional<QString> _declined_root_folder;
    std::function<OpenFiles()> _open_files;
    // Remembering waits until the start-up restore has put every tab back.
    bool _restoring = false;
};
