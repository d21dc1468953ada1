/*
 * Walks a class record's base chain by address, so a class counts as derived from itself.
 */
#include "framework/Object.h"

const CRuntimeClass CObject::s_runtimeClass{"CObject", nullptr, nullptr};

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBase) const {
    for (const CRuntimeClass* pClass = this; pClass; pClass = pClass->m_pBaseClass) {
        if (pClass == pBase)
            return true;
    }
    return false;
}
