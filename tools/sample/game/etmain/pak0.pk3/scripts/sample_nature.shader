// Pelorim sample game: the tree and the flag.

models/mapobjects/sample/tree/bark
{
	qer_editorimage models/mapobjects/sample/tree/bark.tga
	{
		map models/mapobjects/sample/tree/bark.tga
		rgbGen identity
	}
}

// Leaves are flat quads seen from both sides; the alpha test cuts out the
// gaps between the leaves.
models/mapobjects/sample/tree/leaves
{
	qer_editorimage models/mapobjects/sample/tree/leaves.tga
	qer_alphafunc gequal 0.5
	cull none
	surfaceparm trans
	surfaceparm nomarks
	{
		map models/mapobjects/sample/tree/leaves.tga
		alphaFunc GE128
		depthWrite
		rgbGen identity
	}
}

// The flag model names "pole.tga"; the shader is found by that name's stem.
models/mapobjects/sample/flag/pole
{
	qer_editorimage models/mapobjects/sample/common/steel.jpg
	{
		map models/mapobjects/sample/common/steel.jpg
		rgbGen identity
	}
	{
		map models/mapobjects/sample/common/reflection.tga
		tcGen environment
		blendfunc add
	}
}

// The sample's shader list defines this shader too, and wins while it is
// in the list.
models/mapobjects/sample/flag/cloth
{
	qer_editorimage models/mapobjects/sample/flag/cloth.tga
	cull disable
	{
		map models/mapobjects/sample/flag/cloth.tga
		rgbGen identity
	}
}
