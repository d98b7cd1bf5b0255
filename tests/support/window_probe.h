#pragma once

#include "app/document_session.h"
#include "ui/window/main_window.h"

#include <optional>

// The file of the window's current tab; absent without a tab or for an untitled one.
inline std::optional<QString> current_path(const MainWindow &window)
{
    const DocumentSession *session = window.current_session();
    return session ? session->path() : std::nullopt;
}
