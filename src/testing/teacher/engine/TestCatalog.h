#pragma once
// The set of test files a teacher keeps: listing them with what each holds, adding one,
// retitling one, moving one up or down and deleting one. Discovery stops at the first missing number, so
// moving and deleting renumber the files to keep the numbers without gaps.
//
// Renumbering is all or nothing across a kill: under the numbering lock (the one new tests take),
// a journal names every rename before the first; the files are first moved aside, then to their new
// names, each step an atomic rename. A copy that finds a journal (at its start, or before numbering
// anything) finishes the renumbering, so the folder holds the old set or the new one, never a gap,
// a duplicate or a half file. A deleted test is kept in the folder "deleted" with the date in its name.
#include "TestFile.h"

#include <QList>
#include <QString>

#include <functional>

namespace quiz {

struct CatalogEntry {
    int number = 0;
    QString fileName; // Test_<n>.tr
    QString title;    // empty for a file without text
    int questions = 0;
    QString encoding; // "Windows-1251", "UTF-8", "UTF-16 LE" or "UTF-16 BE"
    QString problem;  // why the file does not load (its questions are those before), else empty
};

// Test_0.tr, Test_1.tr, ... up to the first missing number, empty files included.
QList<CatalogEntry> listCatalog(const QString& folder);

// The journal of a renumbering under way, and the folder of deleted tests.
QString renumberJournalPath(const QString& folder);
QString deletedFolder(const QString& folder);

// Each of these takes the numbering lock (waiting at most `lockWaitMs`), finishes a renumbering a
// killed copy left, checks that the account may change tests (teacher::ETeachersOnly) and that the
// test is there (EFOpenError). Errors are the platform's typed errors; the files are then as before.
//
// The title line becomes `title` (made one line); every other byte stays. A title the file's code
// page cannot hold turns a Windows-1251 file into UTF-8 with a byte-order mark.
void retitleTest(const QString& folder, int number, const QString& title, int lockWaitMs = 5000);
// Swaps Test_<number> with the test before it (`delta` -1) or after it (+1).
void moveTest(const QString& folder, int number, int delta, int lockWaitMs = 5000);
// Moves Test_<number>.tr to the deleted folder and the later tests one number down. Returns the
// path the deleted test now has.
QString deleteTest(const QString& folder, int number, int lockWaitMs = 5000);

// Finishes a renumbering left by a killed copy, if any. The numbering lock must be held. Returns
// whether there was one. Throws EFCreateError when a rename fails (the journal then stays).
bool finishRenumbering(const QString& folder);
// The same as a start does it: takes the lock itself and reports no error (an account that may
// not write leaves it to the next teacher).
void finishRenumberingAtStart(const QString& folder);

// The numbering lock of a folder: "Test_new.lock".
QString numberingLockPath(const QString& folder);

// Tests stop a renumbering at each of its steps: the hook runs after each one.
void setRenumberStepHook(std::function<void()> hook);

// Writes a new test file Test_<n>.tr in `folder` with the first free number n (the one the
// test list reaches next), all or nothing, under a lock beside the files so that two copies of
// the program never take the same number. Returns n. Throws EFCreateError when it cannot write,
// or when the lock is still held by another copy after `lockWaitMs`.
int writeNewTest(const QString& folder, const QString& title, const QList<Question>& questions,
                 int lockWaitMs = 5000);

} // namespace quiz
