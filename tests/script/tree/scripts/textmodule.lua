-- Its registered value is a text, which reads as an error message.
return "this module is only text"
