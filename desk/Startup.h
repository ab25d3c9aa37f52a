#pragma once

class QApplication;

// What the process sets up before the login window: its name and icon, a font that carries Chinese, Qt's
// own dialogs in the chosen language, and the chosen look.
void SetUpApplication(QApplication& app);
