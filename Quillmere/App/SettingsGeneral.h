#pragma once

class QWidget;

// The General tab's content: the settings form.
namespace SettingsGeneral {

QWidget *make(QWidget *parent);

} // namespace SettingsGeneral
