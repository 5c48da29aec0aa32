#pragma once
// Loads assets kept in the asset tree's "resources" folder (settings objects and the like) through
// the asset database: "settings.asset" names "resources/settings.asset".

#include <TINYSTL/shared_ptr.h>
#include "KEngine/System.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/Vector.h"

class Object;
class ReflectedTypeBase;

class Resources : public System<Resources>
{
public:
    static constexpr const char* folderName = "resources";

    // A file path (its first object of the type) or a full path "file$id" below "resources/".
    tinystl::shared_ptr<Object> Load(const ke::string_view& assetFullOrFilePath, ReflectedTypeBase* type);
    template <typename T>
    tinystl::shared_ptr<T> Load(const ke::string_view& assetFullOrFilePath)
    {
        return tinystl::static_pointer_cast<T>(Load(assetFullOrFilePath, T::TypeOf()));
    }
    ke::vector<tinystl::shared_ptr<Object>> LoadAll(const ke::string_view& assetFilePath, ReflectedTypeBase* assignableTo);
};
