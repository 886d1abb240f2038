/*
 * Builds the General tab's content as a settings form owned by `parent`.
 */
#include "SettingsGeneral.h"

#include "SettingsForm.h"

namespace SettingsGeneral {

QWidget *make(QWidget *parent)
{
    return new SettingsForm(nullptr, parent);
}

} // namespace SettingsGeneral
