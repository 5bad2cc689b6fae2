<?xml version="1.0"?> 

  <!-- PURPOSE: Backwards compatibility mode with simplified stylesheet -->

<out xsl:version="+1.999999999" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:value-of select="1 to 5"/>
</out>
