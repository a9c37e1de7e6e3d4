QUARN [
    Title: "Web server"
    File: %web-server.q
    Purpose: "Serves the files of the current directory over HTTP, to every client at once."
]

; The port number comes from the environment (PORT); 0 takes any free port.
listener: open join tcp://: any [attempt [to integer! get-env "PORT"] 8080]
print ["Listening on port" listener/port-id]

respond: func [port request /local path file] [
    path: all [parse/all request ["GET /" copy path to " " to end] dehex any [path ""]]
    file: all [path not find path ".." join %./ any [path ""]]
    either all [file exists? file not dir? file] [
        file: read/binary file
        insert port ajoin ["HTTP/1.0 200 OK^M^/Content-Length: " length? file "^M^/^M^/"]
        insert port file
    ] [insert port "HTTP/1.0 404 Not Found^M^/Content-Length: 10^M^/^M^/Not found^/"]
]

clients: copy []
forever [
    port: wait append copy clients listener
    either same? port listener [
        append clients port: first listener
        port/locals: copy ""  ; the request as it arrives
    ] [
        either data: copy port [append port/locals data] [port/locals: none]
        ; A whole request (or a client gone, or a request too long to be one) ends the call.
        if any [none? port/locals find port/locals "^M^/^M^/" 65536 < length? port/locals] [
            if port/locals [respond port port/locals]
            close port
            remove find/only clients port
        ]
    ]
]
