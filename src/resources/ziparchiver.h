#pragma once

#include <string>

// The read-only ZIP reader of the virtual file system (stored and deflated
// entries), registered with PhysFS in place of its own. An archive can be
// opened under a root folder, whose content it then shows at its top.
class ZipArchiver
{
public:
    // Call after every PHYSFS_init.
    static bool install();

    // While alive, the next ZIP archive that PhysFS opens on this thread
    // shows only the content of root ("/data" or "data"; empty: everything).
    class RootScope
    {
    public:
        explicit RootScope(std::string root);
        ~RootScope();
        RootScope(const RootScope&) = delete;
        RootScope& operator=(const RootScope&) = delete;

        const std::string& root() const { return m_root; }
        // True once an archive was opened under this root.
        bool used() const { return m_used; }
        void markUsed() { m_used = true; }

    private:
        std::string m_root;
        bool m_used{ false };
        RootScope* m_previous;
    };
};
