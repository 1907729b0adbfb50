/*
 * Picks the profile's folder from the given paths and the state of the disk, then builds the
 * ordered list that FindProgramFile searches for the other files.
 */
#include "shell/ProgramFolders.h"

#include <QDir>
#include <QFileInfo>

InstallFolders BuiltInstallFolders()
{
    // Set by the build for this file only, from the install prefix.
    return {QStringLiteral(SONVALE_INSTALL_BINDIR), QStringLiteral(SONVALE_INSTALL_DATADIR)};
}

QString UserProfileFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString base = QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/sonvale"));
}

namespace {

bool SameFolder(const QString& a, const QString& b)
{
    // Links are resolved, so /bin linked to /usr/bin counts as the same folder. A missing path
    // gives an empty string; without the empty test two missing folders would match.
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

}  // namespace

ProgramFolders ChooseProgramFolders(const QString& programFolder, const QString& exeBaseName,
                                    const InstallFolders& install, const QString& userFolder)
{
    const bool installed = SameFolder(programFolder, install.programs);
    // The upper-case extension must stay the same as in the name Form_Load builds, since file
    // names on Linux are case-sensitive.
    const bool besideProgram
        = !installed
          && (QFileInfo::exists(programFolder + QLatin1Char('/') + exeBaseName + QStringLiteral(".INI"))
              || QFileInfo(programFolder).isWritable());

    ProgramFolders folders;
    folders.profile = besideProgram ? programFolder : userFolder;
    // When the profile is beside the program the first two entries are equal and one is dropped.
    // An empty folder is skipped because it would turn a search into "/name", at the root.
    for (const QString& folder : {folders.profile, programFolder, install.data}) {
        if (!folder.isEmpty() && !folders.files.contains(folder))
            folders.files.append(folder);
    }
    return folders;
}

QString FindProgramFile(const QStringList& folders, const QString& name)
{
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + name;
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}
