#pragma once
// The one operation through which the quest engine asks its owner to save.

namespace qe {

class CSavableState {
public:
    virtual ~CSavableState() = default;
    virtual void SaveState() = 0;
};

}  // namespace qe
