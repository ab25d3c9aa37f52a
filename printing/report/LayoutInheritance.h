#pragma once

#include "LayoutDocument.h"

#include <QString>

#include <optional>

// Inherited layouts: a file whose root element is `inherited` holds only what differs from the layout named
// by its `ParentReport`. Elements are matched by their Name; a matched element changes only the attributes
// it carries, every other element is added where it stands. Parents may inherit in turn.
namespace report {

bool IsInheritedLayout(const LayoutDocument& document);

// The parent (a whole layout, its own parents already merged) with the child's differences applied. The
// result has the parent's root element and no ParentReport: it prints and edits like any layout.
LayoutDocument MergeInheritedLayout(const LayoutDocument& parent, const LayoutDocument& child);

// The child again, from an edited merge: the root `inherited` with the ParentReport of `childRoot`, elements
// of the parent only with their Name and the attributes that changed, new elements whole. An object of the
// parent that was deleted is written as hidden (Visible="False"), since a child cannot remove what its
// parent holds; a deleted band or page of the parent is not expressible and comes back from the parent.
LayoutDocument InheritedLayoutDifferences(const LayoutDocument& parent, const LayoutDocument& edited,
                                          const LayoutNode& childRoot);

// Where a child's parent file is: a Windows path (drive or network) by its file name only beside the child,
// a relative path from the child's folder, letter case ignored. Returns an empty string when there is no
// such file; `folder` and `fileName` then say what was looked for where.
QString LocateParentLayout(const QString& childPath, const QString& parentReport, QString* folder = nullptr,
                           QString* fileName = nullptr);

struct ResolvedLayout
{
    LayoutDocument merged;
    LayoutDocument parent; // the whole parent the child's differences apply to (for saving the child again)
};

// What saving an edited child needs: its root element as read and the parent it was merged with.
struct InheritedSource
{
    LayoutNode childRoot;
    LayoutDocument parent;
};

// Reads every ancestor of `child` (read from `childPath`) and merges them. A missing parent or a parent
// that inherits back from the child is refused with a message naming the file and the folder.
std::optional<ResolvedLayout> ResolveInheritedLayout(const QString& childPath, const LayoutDocument& child,
                                                     QString* error);

} // namespace report
