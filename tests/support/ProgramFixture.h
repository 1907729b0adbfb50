// A main window running in a temporary program folder with the recording
// fake modem and a clock the test sets.
#pragma once

#include <gtest/gtest.h>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "support/RecordingModem.h"
#include "ui/frmPSK.h"

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Environment for a window in this test's folder.
    AppEnvironment Environment() const;
    // Creates the window; with load, runs its start-up sequence too.
    frmPSK& MakeWindow(bool load = true);
    // Closes the window through its close sequence and destroys it.
    void CloseWindow();
    QString IniPath() const { return dir.path() + QStringLiteral("/sonvale.INI"); }
    // Writes a profile file with the given text (LF is turned into CR LF).
    void WriteProfile(const QString& text) const;
    QString ReadProfile() const;

    QTemporaryDir dir;
    std::shared_ptr<ModemLog> modem = std::make_shared<ModemLog>();
    double clockDays = 46000.0;  // the local clock the window sees, in days
    std::unique_ptr<frmPSK> window;
};
