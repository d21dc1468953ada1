#pragma once

// Root of the framework's classes that carry run-time class information: a class record names
// the class and, for classes made by name, creates an object of it.
class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    CObject* (*m_pfnCreateObject)(); // null: not dynamically creatable
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* pBase) const;
};

#define RUNTIME_CLASS(className) (&className::s_runtimeClass)

class CObject {
public:
    static const CRuntimeClass s_runtimeClass;

    CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
    virtual ~CObject() = default;

    virtual const CRuntimeClass* GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }
    bool IsKindOf(const CRuntimeClass* pClass) const {
        return GetRuntimeClass()->IsDerivedFrom(pClass);
    }
};

// For the record of a dynamically creatable class: CRuntimeClass{"CName", CreateObjectOf<CName>,
// ...}.
template <class T> CObject* CreateObjectOf() {
    return new T;
}
