// The folders the programs make before they write: what they are made with,
// and what happens where something else stands in the chain.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <optional>

#include "HostileFiles.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

using namespace corvane;

namespace {
using test::Oddity;
}  // namespace

// Every folder a program makes is its owner's alone, the missing ones above
// it too; what was there before keeps its own permissions.
TEST(MakeFolders, MakesTheMissingFoldersOpenToTheOwnerOnly) {
    QTemporaryDir root;
    const QString there = root.filePath(QStringLiteral("da"));
    ASSERT_TRUE(QDir().mkdir(there));
    ASSERT_TRUE(QFile::setPermissions(there, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                 QFileDevice::ExeOther));
    const QString deep = there + QStringLiteral("/share/Corvane/Medien");
    EXPECT_EQ(makeFolders(deep), 0);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_EQ(test::permissionsOf(there), mode_t(0755));
    for (const QString& made :
         {there + QStringLiteral("/share"), there + QStringLiteral("/share/Corvane"), deep})
        EXPECT_EQ(test::permissionsOf(made), mode_t(0700)) << made.toStdString();
    // There already: nothing to do, and nothing changed.
    EXPECT_EQ(makeFolders(deep + u'/'), 0);
    EXPECT_EQ(makeFolders(there), 0);
    EXPECT_EQ(test::permissionsOf(there), mode_t(0755));
}

// Whatever stands where a folder of the chain belongs: a link to a folder is
// the user's own layout and is gone through; anything else stops the making
// at once, says why, never blocks, and nothing is made where a link leads.
TEST(MakeFolders, WhatStandsInTheChainIsGoneThroughOnlyWhenItIsAFolder) {
    for (const Oddity what : test::kOddities) {
        SCOPED_TRACE(test::oddityName(what));
        QTemporaryDir root;
        const QString corvane = root.filePath(QStringLiteral("Corvane"));
        const QString elsewhere = root.filePath(QStringLiteral("anderswo"));
        ASSERT_TRUE(test::makeOddity(what, corvane, elsewhere));
        const mode_t type = test::entryType(corvane);
        int error = -100;
        ASSERT_TRUE(test::endsWithin(std::chrono::seconds(5),
                                     [&] { error = makeFolders(corvane + QStringLiteral("/Medien")); }));
        EXPECT_EQ(test::entryType(corvane), type);
        switch (what) {
            case Oddity::linkToFolder:
                EXPECT_EQ(error, 0);
                EXPECT_EQ(test::entriesOf(elsewhere + QStringLiteral("/ordner")), QStringList{"Medien"});
                break;
            case Oddity::danglingLink:
                EXPECT_EQ(error, kDanglingLink);
                EXPECT_EQ(describeFileError(error), QStringLiteral("Die Verknüpfung führt ins Leere"));
                EXPECT_FALSE(QFileInfo::exists(elsewhere));
                break;
            default:
                EXPECT_EQ(error, ENOTDIR);
                test::expectForeignUntouched(what, elsewhere);
        }
    }

    // A plain file, and one further up the chain.
    QTemporaryDir root;
    const QString file = root.filePath(QStringLiteral("Corvane"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("meins");
    }
    EXPECT_EQ(makeFolders(file), ENOTDIR);
    EXPECT_EQ(makeFolders(file + QStringLiteral("/Medien/tief")), ENOTDIR);
    EXPECT_EQ(test::entriesOf(root.path()), QStringList{"Corvane"});
}

// On a full disk a new folder cannot be made either, and the reason says so.
TEST(MakeFolders, AFullDiskIsNamed) {
    test::FullDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "no permission to mount a tmpfs";
    disk.fill();
    disk.fillInodes();
    const int error = makeFolders(disk.path() + QStringLiteral("/Corvane/Medien"));
    EXPECT_EQ(error, ENOSPC);
    EXPECT_EQ(describeFileError(error), QStringLiteral("Kein Speicherplatz mehr frei"));
    EXPECT_FALSE(QFileInfo::exists(disk.path() + QStringLiteral("/Corvane")));
    disk.makeRoom();
    EXPECT_EQ(makeFolders(disk.path() + QStringLiteral("/Corvane/Medien")), 0);
}

// A relative base folder would put the user's files below whatever folder
// the program was started from; it is ignored like an unset one.
TEST(BaseFolders, OnlyAnAbsoluteValueCounts) {
    const char* names[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"};
    QList<std::optional<QByteArray>> saved;
    for (const char* name : names)
        saved << (qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
    const QString home = QDir::homePath();
    const struct {
        std::optional<QByteArray> value;
        QString data, config, runtime;
    } cases[] = {
        {std::nullopt, home + "/.local/share", home + "/.config", QString()},
        {QByteArray(""), home + "/.local/share", home + "/.config", QString()},
        {QByteArray("relativ/ordner"), home + "/.local/share", home + "/.config", QString()},
        {QByteArray("./x"), home + "/.local/share", home + "/.config", QString()},
        {QByteArray("/srv/eigen/"), "/srv/eigen", "/srv/eigen", "/srv/eigen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value->toStdString() : "(unset)");
        for (const char* name : names) {
            if (c.value) qputenv(name, *c.value);
            else qunsetenv(name);
        }
        EXPECT_EQ(dataHome(), c.data);
        EXPECT_EQ(configHome(), c.config);
        EXPECT_EQ(runtimeDir(), c.runtime);
        EXPECT_EQ(AppPaths::fromEnvironment().dataFolder, c.data + "/Corvane");
    }
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) qputenv(names[i], *saved[i]);
        else qunsetenv(names[i]);
    }
}
