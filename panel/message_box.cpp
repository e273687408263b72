/*
 * Builds a modal box from string-table text plus an optional detail and blocks until the user
 * closes it.
 */
#include "panel/message_box.h"

#include <QMessageBox>

#include "res/string_table.h"

namespace kamvio {

void QtMessageBoxService::Show(QWidget* parent, int stringId, BoxIcon icon, const QString& detail) {
    // Indexed by the numeric value of BoxIcon, so the order here must follow that enum.
    static constexpr QMessageBox::Icon kIcons[] = {QMessageBox::Information, QMessageBox::Warning,
                                                   QMessageBox::Critical};
    QString text = LoadString(stringId);
    if (!detail.isEmpty()) text += "\n\n" + detail;
    QMessageBox box(kIcons[static_cast<int>(icon)], LoadString(IDS_APP_TITLE), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace kamvio
