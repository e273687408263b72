// The modal message box of the program: a string-table text, an icon and an OK button,
// captioned with the application title. Tests swap in a recorder.
#pragma once

#include <QString>

#include "res/string_table.h"

class QWidget;

namespace kamvio {

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // Shows the box for string `stringId`; `detail`, when not empty, follows the text
    // on a line of its own. Returns when the user has closed the box.
    virtual void Show(QWidget* parent, int stringId, BoxIcon icon, const QString& detail) = 0;
};

class QtMessageBoxService : public MessageBoxService {
public:
    void Show(QWidget* parent, int stringId, BoxIcon icon, const QString& detail) override;
};

}  // namespace kamvio
