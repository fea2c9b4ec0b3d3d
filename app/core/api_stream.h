#pragma once
// A GET of the server client whose reply, when it has a success status and a JSON body, is
// parsed by `stream` while its bytes arrive (json_stream.h): the list the stream names goes to
// its sink and the reply holds the rest, with that list empty. Any other reply is read and
// answered as ApiService::get answers it.

#include "core/api_service.h"

#include <memory>

namespace json {
class ListStream;
}

namespace api {

QCoro::Task<Json> getStreamed(const QString &url, Json queryParameters, ApiService::RequestOptions options,
                              std::shared_ptr<json::ListStream> stream);

} // namespace api
