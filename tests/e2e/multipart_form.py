"""Reads a multipart/form-data body with Python's own e-mail parser, as a web service written in Python
would, and prints what it found as one JSON object:

    {"fields": {"name": "value", ...}, "files": [{"name", "filename", "type", "size"}, ...], "defects": [...]}

    python3 multipart_form.py BODY_FILE 'multipart/form-data; boundary=...' [SAVE_FOLDER]

Fields keep their order; a part without a name is listed under "unnamed". With a SAVE_FOLDER, each file's
payload is written there as <n>.bin and its entry says where ("saved"). Exits 1 when the body is not
multipart at all.
"""
import email.parser
import email.policy
import json
import os
import sys


def main(body_path, content_type, save_folder=None):
    with open(body_path, 'rb') as f:
        body = f.read()
    head = ('Content-Type: ' + content_type + '\r\nMIME-Version: 1.0\r\n\r\n').encode('ascii')
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + body)
    if not message.is_multipart():
        print(json.dumps({'error': 'not multipart', 'type': message.get_content_type()}))
        return 1
    fields, files, unnamed = {}, [], 0
    defects = [type(d).__name__ for d in message.defects]
    for part in message.iter_parts():
        defects += [type(d).__name__ for d in part.defects]
        name = part.get_param('name', header='content-disposition')
        filename = part.get_filename()
        payload = part.get_payload(decode=True) or b''
        if filename is not None:
            files.append({'name': name, 'filename': filename, 'type': part.get_content_type(),
                          'size': len(payload)})
            if save_folder is not None:
                files[-1]['saved'] = os.path.join(save_folder, '%d.bin' % len(files))
                with open(files[-1]['saved'], 'wb') as f:
                    f.write(payload)
        elif name is None:
            unnamed += 1
        else:
            fields[name] = payload.decode('utf-8')
    print(json.dumps({'fields': fields, 'files': files, 'unnamed': unnamed, 'defects': defects}))
    return 0


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:4]))
