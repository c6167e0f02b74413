#pragma once
// The relayed viewport signals that wait for one sync: which kinds arrived, and from which
// viewport the others are to follow. Viewport 0 takes precedence over viewport 1.

namespace Vemra::DataView {

class PendingSync {
public:
    enum Bit { BaseImage = 1, Zoomed = 2, Moved = 4, Sized = 8 };

    void add(int source, int bit)
    {
        if (m_source != 0)
            m_source = source;
        m_flags |= bit;
    }
    void clear() { *this = {}; }
    bool waiting() const { return m_source != 2; }
    int source() const { return m_source; }
    int flags() const { return m_flags; }

private:
    int m_flags = 0;
    int m_source = 2;
};

} // namespace Vemra::DataView
