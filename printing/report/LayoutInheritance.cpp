#include "LayoutInheritance.h"

#include "LanguageHelper.h"
#include "Layout.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace report {

namespace {

const QString kParentReport = QStringLiteral("ParentReport");

// A parent element that the child placed elsewhere is marked while the merge runs and dropped after it, so
// that no element moves under the references the merge is still holding.
const QString kMovedAway = QStringLiteral("\x01moved");

QString nameOf(const LayoutNode& node)
{
    return node.attr(u"Name");
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

LayoutNode* findNamed(LayoutNode& node, const QString& name, const std::vector<const LayoutNode*>& excluded)
{
    if (node.tag == kMovedAway)
        return nullptr;
    if (sameName(nameOf(node), name) && std::find(excluded.begin(), excluded.end(), &node) == excluded.end())
        return &node;
    for (LayoutNode& child : node.children) {
        if (LayoutNode* found = findNamed(child, name, excluded))
            return found;
    }
    return nullptr;
}

const LayoutNode* findNamed(const LayoutNode& node, const QString& name, const LayoutNode** parent = nullptr)
{
    for (const LayoutNode& child : node.children) {
        if (sameName(nameOf(child), name)) {
            if (parent)
                *parent = &node;
            return &child;
        }
        if (const LayoutNode* found = findNamed(child, name, parent))
            return found;
    }
    return nullptr;
}

void dropMoved(LayoutNode& node)
{
    std::erase_if(node.children, [](const LayoutNode& c) { return c.tag == kMovedAway; });
    for (LayoutNode& child : node.children)
        dropMoved(child);
}

// Elements without a Name (a data set's `item`) are matched by their place among the unnamed elements of
// the same tag.
int unnamedIndex(const std::vector<LayoutNode>& siblings, size_t at)
{
    int k = 0;
    for (size_t i = 0; i < at; ++i) {
        if (nameOf(siblings[i]).isEmpty() &&
            siblings[i].tag.compare(siblings[at].tag, Qt::CaseInsensitive) == 0)
            ++k;
    }
    return k;
}

int findUnnamed(const std::vector<LayoutNode>& siblings, const QString& tag, int k)
{
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (nameOf(siblings[i]).isEmpty() && siblings[i].tag.compare(tag, Qt::CaseInsensitive) == 0 &&
            k-- == 0)
            return int(i);
    }
    return -1;
}

int findChildNamed(const std::vector<LayoutNode>& siblings, const QString& name)
{
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].tag != kMovedAway && sameName(nameOf(siblings[i]), name))
            return int(i);
    }
    return -1;
}

class Merger
{
public:
    explicit Merger(LayoutNode& root) : m_root(root) {}

    void merge(LayoutNode& target, const LayoutNode& overrides)
    {
        for (const LayoutAttribute& a : overrides.attributes) {
            if (&target != &m_root || !sameName(a.name, kParentReport))
                target.setAttr(a.name, a.value);
        }
        if (!overrides.text.isEmpty())
            target.text = overrides.text;
        m_path.push_back(&target);

        // New elements go after the element placed before them; those ahead of every match, before the first.
        std::vector<const LayoutNode*> leading;
        int cursor = -1;
        for (size_t i = 0; i < overrides.children.size(); ++i) {
            const LayoutNode& child = overrides.children[i];
            const QString name = nameOf(child);
            int at = name.isEmpty()
                         ? findUnnamed(target.children, child.tag, unnamedIndex(overrides.children, i))
                         : findChildNamed(target.children, name);
            if (at < 0 && !name.isEmpty()) {
                // Names are unique in a layout: the parent has it elsewhere, the child moved it here.
                if (LayoutNode* elsewhere = findNamed(m_root, name, m_path)) {
                    LayoutNode moved = *elsewhere;
                    elsewhere->tag = kMovedAway;
                    at = cursor < 0 ? int(target.children.size()) : cursor;
                    target.children.insert(target.children.begin() + at, std::move(moved));
                }
            }
            if (at < 0) {
                if (cursor < 0)
                    leading.push_back(&child);
                else
                    insertNew(target, cursor++, child);
                continue;
            }
            for (const LayoutNode* n : leading)
                insertNew(target, at++, *n);
            leading.clear();
            merge(target.children[at], child);
            cursor = at + 1;
        }
        for (const LayoutNode* n : leading)
            insertNew(target, int(target.children.size()), *n);
        m_path.pop_back();
    }

private:
    // A new element is merged too: what it holds may be the parent's, moved into it (an object of the parent
    // placed on a band the child added).
    void insertNew(LayoutNode& target, int at, const LayoutNode& element)
    {
        LayoutNode shell = element;
        shell.children.clear();
        target.children.insert(target.children.begin() + at, std::move(shell));
        merge(target.children[at], element);
    }

    LayoutNode& m_root;
    std::vector<const LayoutNode*> m_path; // the element being merged and those above it
};

class Differ
{
public:
    Differ(const LayoutNode& parentRoot, const LayoutNode& editedRoot) : m_parentRoot(parentRoot)
    {
        collectNames(editedRoot);
    }

    // The differences of `edited` from `base`: attributes that are new or changed, a removed attribute as
    // empty (a child can only set values), and the children that differ.
    LayoutNode diff(const LayoutNode& base, const LayoutNode& edited) const
    {
        LayoutNode out;
        out.tag = edited.tag;
        const QString name = nameOf(edited);
        if (!name.isEmpty())
            out.attributes.append({QStringLiteral("Name"), name});
        for (const LayoutAttribute& a : edited.attributes) {
            if (sameName(a.name, QStringLiteral("Name")))
                continue;
            if (!base.has(a.name) || base.attr(a.name) != a.value)
                out.attributes.append(a);
        }
        for (const LayoutAttribute& a : base.attributes) {
            if (!edited.has(a.name))
                out.attributes.append({a.name, QString()});
        }
        if (edited.text != base.text)
            out.text = edited.text;

        const std::vector<LayoutNode>& kids = edited.children;
        struct Entry
        {
            LayoutNode node;
            bool matched = false;
            bool write = false;
        };
        std::vector<Entry> entries(kids.size());
        std::vector<bool> baseUsed(base.children.size(), false);
        for (size_t i = 0; i < kids.size(); ++i) {
            const LayoutNode& kid = kids[i];
            const QString kidName = nameOf(kid);
            const LayoutNode* match = nullptr;
            bool moved = false;
            if (kidName.isEmpty()) {
                const int at = findUnnamed(base.children, kid.tag, unnamedIndex(kids, i));
                if (at >= 0) {
                    match = &base.children[at];
                    baseUsed[at] = true;
                }
            } else if (const int at = findChildNamed(base.children, kidName); at >= 0) {
                match = &base.children[at];
                baseUsed[at] = true;
            } else if ((match = findNamed(m_parentRoot, kidName))) {
                moved = true;
            }
            if (!match) {
                entries[i] = {kid, false, true};
                continue;
            }
            LayoutNode d = diff(*match, kid);
            const bool changed =
                d.attributes.size() > (kidName.isEmpty() ? 0 : 1) || !d.children.empty() || !d.text.isEmpty();
            entries[i] = {std::move(d), true, changed || moved};
        }
        // A new element keeps its place through the element beside it, which is written as an anchor.
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].matched)
                continue;
            if (i > 0)
                entries[i - 1].write = true;
            else if (i + 1 < entries.size())
                entries[i + 1].write = true;
        }
        // An unnamed element is matched by how many of its kind stand before it: those are written too.
        for (size_t i = entries.size(); i-- > 0;) {
            if (!entries[i].write || !entries[i].matched || !nameOf(kids[i]).isEmpty())
                continue;
            for (size_t j = 0; j < i; ++j) {
                if (entries[j].matched && nameOf(kids[j]).isEmpty() &&
                    kids[j].tag.compare(kids[i].tag, Qt::CaseInsensitive) == 0)
                    entries[j].write = true;
            }
        }
        for (Entry& e : entries) {
            if (e.write)
                out.children.push_back(std::move(e.node));
        }
        for (size_t j = 0; j < base.children.size(); ++j) {
            const LayoutNode& gone = base.children[j];
            const QString goneName = nameOf(gone);
            if (baseUsed[j] || goneName.isEmpty() || m_editedNames.contains(goneName.toLower()))
                continue;
            // Only objects can be hidden; a band or page of the parent is printed whatever the child says.
            if (ObjectKindOf(gone.tag) == ObjectKind::Other || gone.attr(u"Visible") == u"False")
                continue;
            LayoutNode hidden;
            hidden.tag = gone.tag;
            hidden.attributes = {{QStringLiteral("Name"), goneName},
                                 {QStringLiteral("Visible"), QStringLiteral("False")}};
            out.children.push_back(std::move(hidden));
        }
        return out;
    }

private:
    void collectNames(const LayoutNode& node)
    {
        const QString name = nameOf(node);
        if (!name.isEmpty())
            m_editedNames.insert(name.toLower());
        for (const LayoutNode& child : node.children)
            collectNames(child);
    }

    const LayoutNode& m_parentRoot;
    QSet<QString> m_editedNames;
};

// A directory entry by name, letter case ignored when the exact name is not there (files come from Windows).
QString entryIn(const QString& folder, const QString& name, QDir::Filters filter)
{
    const QDir dir(folder);
    if (dir.exists(name) && (filter == QDir::Dirs ? QFileInfo(dir.filePath(name)).isDir()
                                                  : QFileInfo(dir.filePath(name)).isFile()))
        return dir.filePath(name);
    const QStringList entries = dir.entryList(filter | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (sameName(entry, name))
            return dir.filePath(entry);
    }
    return QString();
}

} // namespace

bool IsInheritedLayout(const LayoutDocument& document)
{
    return document.root.tag.compare(u"inherited", Qt::CaseInsensitive) == 0;
}

LayoutDocument MergeInheritedLayout(const LayoutDocument& parent, const LayoutDocument& child)
{
    LayoutDocument merged = parent;
    Merger(merged.root).merge(merged.root, child.root);
    dropMoved(merged.root);
    return merged;
}

LayoutDocument InheritedLayoutDifferences(const LayoutDocument& parent, const LayoutDocument& edited,
                                          const LayoutNode& childRoot)
{
    LayoutDocument child;
    child.root = Differ(parent.root, edited.root).diff(parent.root, edited.root);
    child.root.tag = childRoot.tag;
    child.root.removeAttr(kParentReport);
    child.root.attributes.prepend({kParentReport, childRoot.attr(kParentReport)});
    // The root carries no Name of its own in most files; one the child had is kept.
    if (childRoot.has(u"Name") && !child.root.has(u"Name"))
        child.root.attributes.insert(1, {QStringLiteral("Name"), childRoot.attr(u"Name")});
    return child;
}

QString LocateParentLayout(const QString& childPath, const QString& parentReport, QString* folder,
                           QString* fileName)
{
    QString reference = parentReport.trimmed();
    reference.replace(u'\\', u'/');
    // "C:\Reports\Base.fr3", "\\server\share\Base.fr3": the machine that saved it, not this one.
    const bool absolute = reference.startsWith(u'/') ||
                          (reference.size() >= 2 && reference.at(1) == u':' && reference.at(0).isLetter());
    QStringList parts = reference.split(u'/', Qt::SkipEmptyParts);
    const QString name = parts.isEmpty() ? QString() : parts.takeLast();
    QString dir = QFileInfo(childPath).absolutePath();
    bool found = true;
    if (!absolute) {
        for (const QString& part : std::as_const(parts)) {
            if (part == u".")
                continue;
            if (part == u"..") {
                dir = QDir::cleanPath(dir + QStringLiteral("/.."));
                continue;
            }
            const QString sub = entryIn(dir, part, QDir::Dirs);
            if (sub.isEmpty()) {
                dir = QDir::cleanPath(dir + u'/' + part);
                found = false;
                break;
            }
            dir = sub;
        }
    }
    if (folder)
        *folder = QDir::toNativeSeparators(dir);
    if (fileName)
        *fileName = name;
    if (!found || name.isEmpty())
        return QString();
    return entryIn(dir, name, QDir::Files);
}

std::optional<ResolvedLayout> ResolveInheritedLayout(const QString& childPath, const LayoutDocument& child,
                                                     QString* error)
{
    auto fail = [&](const QString& message) -> std::optional<ResolvedLayout> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    // From the child up to the first whole layout; every file once, or the inheritance goes round.
    std::vector<LayoutDocument> chain{child};
    QStringList seen{QFileInfo(childPath).canonicalFilePath()};
    QString path = childPath;
    while (IsInheritedLayout(chain.back())) {
        const QString reference = chain.back().root.attr(kParentReport);
        const QString childName = QFileInfo(path).fileName();
        if (reference.trimmed().isEmpty())
            return fail(TranslatePattern(QStringLiteral("继承的版式“%1”没有写明它的父版式（ParentReport）。"),
                                         childName));
        QString folder;
        QString fileName;
        const QString parentPath = LocateParentLayout(path, reference, &folder, &fileName);
        if (parentPath.isEmpty())
            return fail(
                TranslatePattern(QStringLiteral("找不到版式“%1”继承的父版式“%2”：文件夹“%3”中没有这个文件。"),
                                 childName, fileName, folder));
        const QString canonical = QFileInfo(parentPath).canonicalFilePath();
        if (seen.contains(canonical))
            return fail(TranslatePattern(
                QStringLiteral("版式的继承绕成了圈：“%1”的父版式“%2”（在文件夹“%3”中）已在这条继承链上。"),
                childName, QFileInfo(parentPath).fileName(), folder));
        seen << canonical;
        QString readError;
        std::optional<LayoutDocument> parent = ReadLayoutFileAsSaved(parentPath, &readError);
        if (!parent)
            return fail(TranslatePattern(QStringLiteral("版式“%1”继承的父版式“%2”不能读取：%3"), childName,
                                         QDir::toNativeSeparators(parentPath), readError));
        chain.push_back(std::move(*parent));
        path = parentPath;
    }
    ResolvedLayout resolved;
    resolved.parent = std::move(chain.back());
    chain.pop_back();
    while (chain.size() > 1) {
        resolved.parent = MergeInheritedLayout(resolved.parent, chain.back());
        chain.pop_back();
    }
    resolved.merged = MergeInheritedLayout(resolved.parent, chain.front());
    return resolved;
}

} // namespace report
